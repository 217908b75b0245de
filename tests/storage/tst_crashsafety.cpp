// The panel killed (SIGKILL) at random moments in the middle of an input
// storm, again and again on the same file, so the ring is soon full and each
// run starts where the killed one stopped. After every kill the file passes
// integrity_check, the module records are as they were, the event ring holds
// at most 201 rows, every event the grid showed (it shows a record once the
// file committed it) is there, or a later event of the same run under its
// number once the ring came round, and the settings row numbers the next
// event after the newest one on file, so the next run overwrites none of
// this run's records. After the last kill, one more start: the history then
// holds every event any run showed and every record of the ring, each once,
// in the order they happened. R2T6_CRASH_KILLS sets the number of kills (30
// by default).

#include "core/datafolder.h"
#include "storage/modulerecords.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

using namespace r2t6;
using namespace r2t6::test;

namespace {

// Hora_evento as the stormer writes it: "hh:mm:ss TAG-SEQ".
QString tagOf(const QString& hora) { return hora.section(u' ', 1).section(u'-', 0, 0); }
int seqOf(const QString& hora) { return hora.section(u'-', -1).toInt(); }

int killCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("R2T6_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 30;
}

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedInTheMiddleOfAStorm();
};

void TestCrashSafety::killedInTheMiddleOfAStorm() {
    const QString stormer = QCoreApplication::applicationDirPath() + QStringLiteral("/r2t6-stormer");
    QVERIFY2(QFile::exists(stormer), qPrintable(stormer));
    Simulator sim({QStringLiteral("0:11111:storm"), QStringLiteral("0:22222:storm"), QStringLiteral("0:33333:storm")});
    DataFolder folder;
    for (int i = 0; i < 3; ++i) {
        test::ModuleRecord m;
        m.local = QStringLiteral("Storm%1").arg(i + 1);
        m.posicao = QStringLiteral("0%1").arg(i + 1);
        m.porta = QString::number(sim.port(i));
        m.ns = QString::number(11111 * (i + 1));
        folder.addModule(m);
    }
    const QList<QVariantMap> valores = folder.rows(kValoresTable);

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u", seed);
    QRandomGenerator random(seed);
    const int kills = killCount();
    int verified = 0;
    QStringList everPosted;  // every event any run showed, in order
    for (int k = 0; k < kills; ++k) {
        QProcess panel;
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        panel.start(stormer, {folder.path(), QStringLiteral("r%1").arg(k)});
        QVERIFY(panel.waitForStarted(5000));

        // Killed once polling, after a random number of posts, a random moment after the last one.
        const int postsBeforeKill = int(random.bounded(1, 120));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        auto storming = [&] {
            const int ready = out.indexOf("ready 3\n");
            return ready >= 0 && out.mid(ready).count("posted ") >= postsBeforeKill;
        };
        while (!storming() && clock.elapsed() < 20000) {
            panel.waitForReadyRead(20);
            out += panel.readAllStandardOutput();
            sim.received(0);  // keeps reading the simulator's log, which would block it when full
        }
        QVERIFY2(storming(), out.left(300).constData());
        QTest::qSleep(int(random.bounded(0, 15)));
        ::kill(pid_t(panel.processId()), SIGKILL);
        QVERIFY(panel.waitForFinished(5000));
        out += panel.readAllStandardOutput();

        // The last event each number received in this run, counted only once its line was whole.
        QMap<int, QString> last;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("posted ") || !out.contains(line + '\n')) continue;
            const int space = line.indexOf(' ', 7);
            last[line.mid(7, space - 7).toInt()] = QString::fromUtf8(line.mid(space + 1));
            everPosted << QString::fromUtf8(line.mid(space + 1));
        }
        QVERIFY(!last.isEmpty());

        QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(folder.rows(kValoresTable).mid(1), valores.mid(1));
        const QList<QVariantMap> eventos = folder.rows(kEventosTable);
        QVERIFY2(eventos.size() <= 201, qPrintable(QString::number(eventos.size())));
        const QString tag = QStringLiteral("r%1").arg(k);
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            // The printed event, or one of this run posted after it under the same number.
            bool found = false;
            QStringList held;
            for (const QVariantMap& row : eventos) {
                if (row.value(col::Indice).toInt() != it.key()) continue;
                const QString stored = row.value(col::Hora_evento).toString();
                held << stored;
                found = found || stored == it.value() || (tagOf(stored) == tag && seqOf(stored) > seqOf(it.value()));
            }
            // In the ring's first round event 200 takes the last record, event 199's.
            if (!found && it.key() == 199)
                for (const QVariantMap& row : eventos) {
                    const QString stored = row.value(col::Hora_evento).toString();
                    if (row.value(col::Indice).toInt() == 200 && tagOf(stored) == tag &&
                        seqOf(stored) > seqOf(it.value()))
                        found = true;
                }
            QVERIFY2(found, qPrintable(QStringLiteral("number %1 holds '%2', posted '%3'")
                                           .arg(it.key())
                                           .arg(held.join(u','), it.value())));
            ++verified;
        }
        // The newest record on file is this run's latest; the next start numbers after it.
        int newest = -1, newestSeq = -1;
        for (const QVariantMap& row : eventos) {
            const QString hora = row.value(col::Hora_evento).toString();
            if (tagOf(hora) == tag && seqOf(hora) > newestSeq) {
                newestSeq = seqOf(hora);
                newest = row.value(col::Indice).toInt();
            }
        }
        QVERIFY(newest >= 0);
        QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), (newest + 1) % 201);
    }
    qInfo("kills survived: %d; events checked after a kill: %d", kills, verified);

    // One more start, ended as a kill ends it once start-up is over.
    QProcess last;
    last.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    last.start(stormer, {folder.path(), QStringLiteral("start-only")});
    QVERIFY(last.waitForFinished(20000));
    QVERIFY2(last.readAllStandardOutput().contains("started"), "the last start did not get through");

    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open_v2(historyPath(folder.path()).toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> history(raw, &sqlite3_close);
    sqlite3_stmt* s = nullptr;
    QCOMPARE(sqlite3_prepare_v2(raw, "SELECT hora FROM eventos ORDER BY seq", -1, &s, nullptr), SQLITE_OK);
    QStringList kept;
    while (sqlite3_step(s) == SQLITE_ROW)
        kept << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    QHash<QString, int> times;
    for (const QString& h : std::as_const(kept)) ++times[h];
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("'%1' kept %2 times").arg(it.key()).arg(it.value())));
    for (const QString& h : std::as_const(everPosted))
        QVERIFY2(times.contains(h), qPrintable(h + QStringLiteral(" is missing")));
    for (const QVariantMap& row : folder.rows(kEventosTable)) {
        const QString h = row.value(col::Hora_evento).toString();
        if (!h.isEmpty()) QVERIFY2(times.contains(h), qPrintable(h + QStringLiteral(" of the ring is missing")));
    }
    // In the order they happened: each run's sequence goes up, runs one after the other.
    QString previousTag;
    int previousSeq = 0;
    QStringList tagsSeen;
    for (const QString& h : std::as_const(kept)) {
        const QString tag = tagOf(h);
        if (tag != previousTag) {
            QVERIFY2(!tagsSeen.contains(tag), qPrintable(QStringLiteral("run %1 comes back after another").arg(tag)));
            tagsSeen << tag;
            previousTag = tag;
            previousSeq = 0;
        }
        QVERIFY2(seqOf(h) > previousSeq, qPrintable(h));
        previousSeq = seqOf(h);
    }
    qInfo("history: %lld events, all %lld shown ones among them", qlonglong(kept.size()), qlonglong(everPosted.size()));
}

QTEST_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
