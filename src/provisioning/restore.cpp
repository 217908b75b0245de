#include "provisioning/restore.h"

#include "core/datafolder.h"
#include "core/instancelock.h"
#include "history/historycopy.h"
#include "storage/backup.h"
#include "storage/soundness.h"
#include "storage/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace r2t6 {

namespace {
QString native(const QString& p) { return QDir::toNativeSeparators(p); }

QString keptName(const QString& file, const QDate& today) {
    const QString base = file + QStringLiteral(".anterior-") + today.toString(Qt::ISODate);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + QStringLiteral("-%1").arg(n);
    return name;
}

// Gives `file` the content of the checked copy `incoming` (beside it), the
// current file kept first; returns where it was kept (empty when there was none).
QString putInPlace(const QString& file, const QString& incoming, const QDate& today) {
    QString keptAs;
    if (QFileInfo::exists(file)) {
        // A copy, not a rename: the old file's newest records may still be in its log.
        keptAs = keptName(file, today);
        try {
            backupDatabase(file, keptAs, false);
        } catch (const StorageError&) {
            // A file the engine cannot read (the very reason to restore, often) is
            // kept as it is, its log under the matching name.
            if (!QFile::rename(file, keptAs)) throw;
            QFile::rename(file + QStringLiteral("-wal"), keptAs + QStringLiteral("-wal"));
        }
    }
    // An old log beside the new file would be read into it as if it were its own.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = file + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QFile::remove(companion))
            throw StorageError(QStringLiteral("Não foi possível apagar %1; %2 não foi restaurado (o anterior está "
                                              "também em %3).")
                                   .arg(native(companion), native(file), native(keptAs)));
    }
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw StorageError(QStringLiteral("Não foi possível substituir %1; nada foi restaurado nele (o anterior está "
                                          "também em %2).")
                               .arg(native(file), native(keptAs)));
    if (!QFile::rename(incoming, file))
        throw StorageError(QStringLiteral("Não foi possível gravar %1; a cópia conferida ficou em %2.")
                               .arg(native(file), native(incoming)));
    return keptAs;
}
}  // namespace

RestoreResult restoreDatabase(const QString& folder, const QString& copy, const QDate& today) {
    RestoreResult result;
    InstanceLock lock;
    if (!lock.acquire(std::filesystem::path(folder.toStdU16String()))) {
        result.outcome = RestoreResult::Outcome::PanelRunning;
        return result;
    }
    // Both files are checked before either is touched: a ring and a history
    // that belong together come back together or not at all.
    const QString companion = historyCompanion(copy);
    const bool withHistory = QFileInfo::exists(companion);
    result.problems = databaseProblems(copy);
    if (withHistory) result.problems += historyProblems(companion);
    if (!result.problems.isEmpty()) {
        result.outcome = RestoreResult::Outcome::CopyUnsound;
        return result;
    }
    const QString db = databasePath(folder);
    const QString history = historyPath(folder);
    // The new contents first go beside their files, each as one checked file.
    const QString incoming = db + QStringLiteral(".restaurando");
    const QString historyIncoming = history + QStringLiteral(".restaurando");
    QFile::remove(incoming);
    QFile::remove(historyIncoming);
    try {
        backupDatabase(copy, incoming, false);
        if (withHistory) backupDatabase(companion, historyIncoming, false);
    } catch (...) {
        QFile::remove(incoming);
        QFile::remove(historyIncoming);
        throw;
    }
    try {
        result.keptAs = putInPlace(db, incoming, today);
    } catch (...) {
        // Without Bd the checked copy is the operator's way back: it stays.
        if (QFileInfo::exists(db)) QFile::remove(incoming);
        QFile::remove(historyIncoming);
        throw;
    }
    if (!withHistory) return result;
    try {
        result.historyKeptAs = putInPlace(history, historyIncoming, today);
    } catch (const StorageError& e) {
        if (QFileInfo::exists(history)) QFile::remove(historyIncoming);
        throw StorageError(QStringLiteral("O banco de dados foi restaurado a partir de %1, mas o histórico de eventos "
                                          "não: %2")
                               .arg(native(copy), e.text()));
    }
    result.history = companion;
    return result;
}

}  // namespace r2t6
