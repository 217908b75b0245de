// One panel per data folder: the lock of a folder is held by one process at a
// time, goes with its holder however the holder ends, and is not handed down
// to the programs the holder starts. The other holders are real processes:
// this test program started again as a helper.
//
//   tst_instancelock --hold FOLDER    takes the lock, says "held" or "busy", then waits to be killed
//   tst_instancelock --wait           waits to be killed (a program started by a holder)
//   tst_instancelock --prepare FOLDER       takes the preparation lock without waiting, says "held" or "busy"
//   tst_instancelock --prepare-wait FOLDER  waits for the preparation lock, then says "held"

#include "core/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace r2t6;

namespace {

std::filesystem::path fsPath(const QString& folder) { return std::filesystem::path(folder.toStdU16String()); }

[[noreturn]] void waitToBeKilled() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int helperMain(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--wait") == 0) waitToBeKilled();
    if (std::strncmp(argv[1], "--prepare", 9) == 0) {
        PreparationLock lock;
        const bool wait = std::strcmp(argv[1], "--prepare-wait") == 0;
        const bool taken =
            lock.acquire(argv[2], wait ? PreparationLock::kForever : std::chrono::milliseconds(0)) && lock.held();
        std::printf("%s\n", taken ? "held" : "busy");
        std::fflush(stdout);
        if (taken) waitToBeKilled();
        return 0;
    }
    InstanceLock lock;
    const bool taken = lock.acquire(argv[2]) && lock.held();
    std::printf("%s\n", taken ? "held" : "busy");
    std::fflush(stdout);
    if (!taken) return 0;
    waitToBeKilled();
}

// A helper process, ended with SIGKILL when it goes.
class Helper {
public:
    explicit Helper(const QStringList& args) {
        process_.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(process_.waitForStarted());
    }
    ~Helper() { kill(); }
    // What a holder said about the lock.
    QString answer(int waitMs = 10000) {
        if (!process_.canReadLine()) process_.waitForReadyRead(waitMs);
        return QString::fromLatin1(process_.readLine()).trimmed();
    }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();  // SIGKILL: no destructor, no clean-up of its own
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

QString holderSays(const QString& folder) {
    Helper other({QStringLiteral("--hold"), folder});
    return other.answer();
}

}  // namespace

class TstInstanceLock : public QObject {
    Q_OBJECT

private slots:
    // Another process holds the folder's lock: a start here finds it taken
    // for as long as that process lives, and free once it is killed.
    void heldUntilItsHolderIsKilled() {
        QTemporaryDir dir;
        Helper holder({QStringLiteral("--hold"), dir.path()});
        QCOMPARE(holder.answer(), QStringLiteral("held"));
        InstanceLock lock;
        QVERIFY(!lock.acquire(fsPath(dir.path())));
        QVERIFY(!lock.held());
        QVERIFY(!lock.acquire(fsPath(dir.path())));  // asked again, still taken

        holder.kill();
        QVERIFY(lock.acquire(fsPath(dir.path())));
        QVERIFY(lock.held());
        QCOMPARE(holderSays(dir.path()), QStringLiteral("busy"));
        // The lock is a file of its own beside the database, never Bd.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("painel.lock")});
    }

    // Each folder has its own lock.
    void otherFolderIsFree() {
        QTemporaryDir one, two;
        InstanceLock lock;
        QVERIFY(lock.acquire(fsPath(one.path())) && lock.held());
        QCOMPARE(holderSays(two.path()), QStringLiteral("held"));
        QCOMPARE(holderSays(one.path()), QStringLiteral("busy"));
    }

    // A program the holder started (as the launcher becomes the panel) keeps
    // nothing: once the holder lets go, the folder is free for the next one.
    void notKeptByProgramsTheHolderStarts() {
        QTemporaryDir dir;
        InstanceLock lock;
        QVERIFY(lock.acquire(fsPath(dir.path())));
        Helper started({QStringLiteral("--wait")});
        QCOMPARE(holderSays(dir.path()), QStringLiteral("busy"));
        lock.release();
        QVERIFY(!lock.held());
        QCOMPARE(holderSays(dir.path()), QStringLiteral("held"));
    }

    // The object that took the lock lets go when it goes.
    void releasedWithItsObject() {
        QTemporaryDir dir;
        {
            InstanceLock lock;
            QVERIFY(lock.acquire(fsPath(dir.path())));
            InstanceLock second;  // the same process asking twice is refused too
            QVERIFY(!second.acquire(fsPath(dir.path())));
        }
        QCOMPARE(holderSays(dir.path()), QStringLiteral("held"));
    }

    // Before the first run prepares it there is no folder and nothing to
    // protect: the start goes on, and the lock makes no folder.
    void missingFolderIsNotMade() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("QLM_RediruZedozeda_T6"));
        InstanceLock lock;
        QVERIFY(lock.acquire(fsPath(folder)));
        QVERIFY(!lock.held());
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Two programs preparing one folder that is not there yet: the lock lives
    // on its parent (made for it), so the second finds it taken, and one that
    // waits goes on only once the first lets go. The folder itself is not made.
    void preparationWaitsForTheFirstPreparer() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("novo/QLM_RediruZedozeda_T6"));
        PreparationLock first;
        QVERIFY(first.acquire(fsPath(folder), std::chrono::milliseconds(0)) && first.held());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("novo"))).isDir());
        QVERIFY(!QFileInfo::exists(folder));
        for (const QString& spelling : {folder, folder + QLatin1Char('/')}) {
            Helper other({QStringLiteral("--prepare"), spelling});
            QCOMPARE(other.answer(), QStringLiteral("busy"));
        }
        // The panel's own lock is another: a panel may run meanwhile.
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(holderSays(folder), QStringLiteral("held"));

        Helper waiting({QStringLiteral("--prepare-wait"), folder});
        QCOMPARE(waiting.answer(500), QString());  // still waiting
        first.release();
        QCOMPARE(waiting.answer(), QStringLiteral("held"));
    }
};

int main(int argc, char** argv) {
    if ((argc == 3 && (std::strcmp(argv[1], "--hold") == 0 || std::strcmp(argv[1], "--prepare") == 0 ||
                       std::strcmp(argv[1], "--prepare-wait") == 0)) ||
        (argc == 2 && std::strcmp(argv[1], "--wait") == 0))
        return helperMain(argc, argv);
    QCoreApplication app(argc, argv);
    TstInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instancelock.moc"
