#include "storage/backup.h"

#include "storage/reader.h"
#include "storage/replacefile.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

namespace r2t6 {

namespace {
// Pages per step: a full ring is a few dozen pages, copied in one step; a
// larger file lets the panel write between steps.
constexpr int kPagesPerStep = 128;
// A step that meets a lock is tried again after this, for this long in all.
constexpr int kRetryPauseMs = 10;
constexpr qint64 kGiveUpAfterMs = 60000;
// A panel writing between every two steps would start the copy over for ever:
// after this many restarts the rest goes in one step. Under the write-ahead
// log a reader never holds a writer back, so the panel still does not wait.
constexpr int kRestartsBeforeOneStep = 3;

struct BackupReleaser {
    void operator()(sqlite3_backup* b) const { sqlite3_backup_finish(b); }
};
struct DbReleaser {
    void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};

QString native(const QString& p) { return QDir::toNativeSeparators(p); }

StorageError copyError(const QString& target, const QString& why) {
    return StorageError(
        QStringLiteral("Não foi possível copiar o banco de dados para %1: %2").arg(native(target), why));
}

void removeWithCompanions(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}
}  // namespace

// Two runs writing one target (a daily timer and a manual run) each write a
// file of their own: neither can give the target the other's half-made copy.
QString partialName(const QString& target) {
    return QStringLiteral("%1.parcial-%2-%3")
        .arg(target)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

CopyReport backupDatabase(const QString& source, const QString& target, bool overwrite) {
    QElapsedTimer clock;
    clock.start();
    if (QFileInfo::exists(target) && !overwrite)
        throw StorageError(QStringLiteral("O arquivo %1 já existe; nada foi gravado.").arg(native(target)));
    if (!looksLikeDatabase(source))
        throw StorageError(QStringLiteral("%1 não é um banco de dados.").arg(native(source)));
    Reader src(source);

    const QString partial = partialName(target);
    CopyReport report;
    try {
        sqlite3* rawDest = nullptr;
        if (sqlite3_open_v2(partial.toUtf8().constData(), &rawDest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(rawDest ? sqlite3_errmsg(rawDest) : "out of memory");
            sqlite3_close(rawDest);
            throw copyError(target, why);
        }
        std::unique_ptr<sqlite3, DbReleaser> dest(rawDest);
        std::unique_ptr<sqlite3_backup, BackupReleaser> copy(
            sqlite3_backup_init(dest.get(), "main", src.handle(), "main"));
        if (!copy) throw copyError(target, QString::fromUtf8(sqlite3_errmsg(dest.get())));
        int lastRemaining = -1;
        int pages = kPagesPerStep;
        for (;;) {
            const int rc = sqlite3_backup_step(copy.get(), pages);
            ++report.steps;
            if (rc == SQLITE_DONE) break;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                ++report.busyRetries;
                if (clock.elapsed() > kGiveUpAfterMs)
                    throw copyError(target, QStringLiteral("o arquivo ficou ocupado por tempo demais."));
                sqlite3_sleep(kRetryPauseMs);
                continue;
            }
            if (rc != SQLITE_OK) throw copyError(target, QString::fromUtf8(sqlite3_errstr(rc)));
            // More left than before: a write from another connection started the copy over.
            const int remaining = sqlite3_backup_remaining(copy.get());
            if (lastRemaining >= 0 && remaining > lastRemaining && ++report.restarts >= kRestartsBeforeOneStep)
                pages = -1;
            lastRemaining = remaining;
            sqlite3_sleep(1);  // the panel's turn
        }
        copy.reset();
        // A copy that comes out of a file kept in write-ahead-log mode keeps
        // that mode; the backup is one file on its own.
        sqlite3_exec(dest.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        const QStringList problems = integrityProblems(dest.get());
        if (!problems.isEmpty())
            throw copyError(target, QStringLiteral("a cópia não passou na verificação de integridade: %1")
                                        .arg(problems.join(QStringLiteral("; "))));
        dest.reset();
        if (QFileInfo::exists(partial + QStringLiteral("-wal")))
            throw copyError(target, QStringLiteral("a cópia não ficou em um único arquivo."));
        // The old copy stays until the new one takes its name in one step.
        if (overwrite) {
            if (!replaceFile(partial, target))
                throw copyError(target, QStringLiteral("o arquivo existente não pôde ser substituído (ficou como "
                                                       "estava)."));
        } else if (!QFile::rename(partial, target)) {
            // Qt's rename never replaces: a file that appeared meanwhile stays as it was.
            throw copyError(target, QStringLiteral("o arquivo já existe ou a pasta não aceita gravação."));
        }
    } catch (...) {
        removeWithCompanions(partial);
        throw;
    }
    report.elapsedMs = clock.elapsed();
    return report;
}

}  // namespace r2t6
