#include "provisioning/restore.h"

#include "core/datafolder.h"
#include "core/instancelock.h"
#include "history/historycopy.h"
#include "storage/backup.h"
#include "storage/replacefile.h"
#include "storage/soundness.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>

namespace r2t6 {

namespace {
// What the engine keeps beside a database file while it is in use.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

QString native(const QString& p) { return QDir::toNativeSeparators(p); }

QString keptName(const QString& file, const QDate& today) {
    const QString base = file + QStringLiteral(".anterior-") + today.toString(Qt::ISODate);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + QStringLiteral("-%1").arg(n);
    return name;
}

bool companionsGone(const QString& file) {
    for (const char* suffix : kCompanions)
        if (QFileInfo::exists(file + QLatin1String(suffix))) return false;
    return true;
}

void removeWithCompanions(const QString& file) {
    QFile::remove(file);
    for (const char* suffix : kCompanions) QFile::remove(file + QLatin1String(suffix));
}

// Folds the log back into `file` and takes it out of write-ahead-log mode, so
// that the file alone holds every record and no log is left beside it to be
// read into the copy that takes its name. Nothing else may have the file
// open: while a check or a copy reads it, the engine refuses, and so does this.
bool foldLog(const QString& file) {
    sqlite3* db = nullptr;
    bool folded = false;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        // A first read rolls back a journal a write left half-done.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            folded = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "delete") == 0;
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return folded && companionsGone(file);
}

// One live file (Bd or Historico) made ready to be replaced, nothing of it
// lost: the whole of it kept under a name of its own, then its log folded
// back into it. Returns where it was kept (empty when there was no file).
// Throws StorageError, the live file as it was and the kept one removed.
QString keepAndFold(const QString& file, const QDate& today) {
    if (!QFileInfo::exists(file)) {
        // A log without its file would be read into the copy that takes the name.
        if (companionsGone(file)) return {};
        throw StorageError(QStringLiteral("Ao lado de %1, que não existe, há arquivos de registro (%2-wal, -shm ou "
                                          "-journal) de outro banco de dados; nada foi alterado. Mova-os para outra "
                                          "pasta e tente de novo.")
                               .arg(native(file), native(file)));
    }
    const QString keptAs = keptName(file, today);
    bool readable = true;
    try {
        // With whatever its log holds.
        backupDatabase(file, keptAs, false);
    } catch (const StorageError&) {
        // A file the engine cannot read (the very reason to restore, often) is
        // kept byte for byte, its log under the matching name.
        readable = false;
        bool copied = QFile::copy(file, keptAs);
        for (const char* suffix : kCompanions)
            if (copied && QFileInfo::exists(file + QLatin1String(suffix)))
                copied = QFile::copy(file + QLatin1String(suffix), keptAs + QLatin1String(suffix));
        if (!copied) {
            removeWithCompanions(keptAs);
            throw StorageError(QStringLiteral("Não foi possível guardar uma cópia de %1 antes de substituí-lo; nada "
                                              "foi alterado.")
                                   .arg(native(file)));
        }
    }
    if (companionsGone(file)) return keptAs;
    if (readable && foldLog(file)) return keptAs;
    if (readable) {
        removeWithCompanions(keptAs);
        throw StorageError(QStringLiteral("Outro programa está com %1 aberto (uma verificação ou uma cópia, "
                                          "talvez); nada foi alterado. Tente de novo quando ele terminar.")
                               .arg(native(file)));
    }
    // The engine cannot fold the log of a file it cannot read; its bytes are
    // kept, so the log goes.
    for (const char* suffix : kCompanions) {
        const QString companion = file + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QFile::remove(companion))
            throw StorageError(QStringLiteral("Não foi possível apagar %1; nada foi restaurado. %2 ficou como estava, "
                                              "talvez sem parte dos seus arquivos de registro; ele inteiro, com "
                                              "eles, está em %3.")
                                   .arg(native(companion), native(file), native(keptAs)));
    }
    return keptAs;
}

// A name beside `file` that this run alone writes.
QString incomingName(const QString& file) {
    return QStringLiteral("%1.restaurando-%2-%3")
        .arg(file)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}
}  // namespace

RestoreResult restoreDatabase(const QString& folder, const QString& copy, const QDate& today) {
    RestoreResult result;
    if (!QFileInfo(folder).isDir())
        throw StorageError(QStringLiteral("A pasta de dados %1 não existe; nada foi alterado.").arg(native(folder)));
    InstanceLock lock;
    if (!lock.acquire(std::filesystem::path(folder.toStdU16String()))) {
        result.outcome = RestoreResult::Outcome::PanelRunning;
        return result;
    }
    // Where the lock cannot be taken, a running panel would go unseen.
    if (!lock.held()) {
        result.outcome = RestoreResult::Outcome::Unlockable;
        return result;
    }
    // Both files are checked before either is touched: a ring and a history
    // that belong together come back together or not at all. Only damage to a
    // file keeps it out; faults of its records are the panel's to name.
    const QString companion = historyCompanion(copy);
    const bool withHistory = QFileInfo::exists(companion);
    const DatabaseFindings findings = databaseFindings(copy);
    result.problems = findings.damage;
    if (withHistory) result.problems += historyProblems(companion);
    if (!result.problems.isEmpty()) {
        result.outcome = RestoreResult::Outcome::CopyUnsound;
        return result;
    }
    result.recordFaults = findings.records;
    const QString db = databasePath(folder);
    const QString history = historyPath(folder);
    // The new contents first go beside their files, each as one checked file
    // under a name of this run's own: no file of the operator's is removed.
    const QString incoming = incomingName(db);
    const QString historyIncoming = incomingName(history);
    const auto dropIncoming = [&] {
        removeWithCompanions(incoming);
        removeWithCompanions(historyIncoming);
    };
    try {
        backupDatabase(copy, incoming, false);
        if (withHistory) backupDatabase(companion, historyIncoming, false);
        // Both old files kept and whole on their own before either is replaced.
        result.keptAs = keepAndFold(db, today);
        if (withHistory) result.historyKeptAs = keepAndFold(history, today);
    } catch (...) {
        dropIncoming();
        if (!result.keptAs.isEmpty()) removeWithCompanions(result.keptAs);
        throw;
    }
    // Each replacement is one step: the live file is the old one or the new one.
    if (!replaceFile(incoming, db)) {
        dropIncoming();
        if (!result.keptAs.isEmpty()) removeWithCompanions(result.keptAs);
        if (!result.historyKeptAs.isEmpty()) removeWithCompanions(result.historyKeptAs);
        throw StorageError(QStringLiteral("Não foi possível pôr a cópia no lugar de %1 (outro programa o tem aberto, "
                                          "ou a pasta não aceita gravação); nada foi restaurado e %1 ficou como "
                                          "estava.")
                               .arg(native(db)));
    }
    if (!withHistory) return result;
    if (!replaceFile(historyIncoming, history)) {
        removeWithCompanions(historyIncoming);
        if (!result.historyKeptAs.isEmpty()) removeWithCompanions(result.historyKeptAs);
        const QString kept = result.keptAs.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (o anterior ficou em %1)").arg(native(result.keptAs));
        throw StorageError(QStringLiteral("O banco de dados foi restaurado a partir de %1%2, mas o histórico de "
                                          "eventos não: não foi possível pôr a cópia %3 no lugar de %4, que ficou "
                                          "como estava. Restaure de novo quando nenhum outro programa o tiver aberto.")
                               .arg(native(copy), kept, native(companion), native(history)));
    }
    result.history = companion;
    return result;
}

}  // namespace r2t6
