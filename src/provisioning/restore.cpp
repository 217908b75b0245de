#include "provisioning/restore.h"

#include "core/datafolder.h"
#include "core/instancelock.h"
#include "storage/backup.h"
#include "storage/soundness.h"
#include "storage/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace r2t6 {

namespace {
QString keptName(const QString& db, const QDate& today) {
    const QString base = db + QStringLiteral(".anterior-") + today.toString(Qt::ISODate);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) name = base + QStringLiteral("-%1").arg(n);
    return name;
}
}  // namespace

RestoreResult restoreDatabase(const QString& folder, const QString& copy, const QDate& today) {
    RestoreResult result;
    InstanceLock lock;
    if (!lock.acquire(std::filesystem::path(folder.toStdU16String()))) {
        result.outcome = RestoreResult::Outcome::PanelRunning;
        return result;
    }
    result.problems = databaseProblems(copy);
    if (!result.problems.isEmpty()) {
        result.outcome = RestoreResult::Outcome::CopyUnsound;
        return result;
    }
    const QString db = databasePath(folder);
    // The new content first goes beside Bd, as one checked file.
    const QString incoming = db + QStringLiteral(".restaurando");
    QFile::remove(incoming);
    backupDatabase(copy, incoming, false);
    try {
        if (QFileInfo::exists(db)) {
            // A copy, not a rename: the old file's newest records may still be in its log.
            result.keptAs = keptName(db, today);
            try {
                backupDatabase(db, result.keptAs, false);
            } catch (const StorageError&) {
                // A file the engine cannot read (the very reason to restore, often) is
                // kept as it is, its log under the matching name.
                if (!QFile::rename(db, result.keptAs)) throw;
                QFile::rename(db + QStringLiteral("-wal"), result.keptAs + QStringLiteral("-wal"));
            }
        }
        // An old log beside the new file would be read into it as if it were its own.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const QString companion = db + QLatin1String(suffix);
            if (QFileInfo::exists(companion) && !QFile::remove(companion))
                throw StorageError(
                    QStringLiteral("Não foi possível apagar %1; nada foi restaurado (o banco "
                                   "de dados anterior está também em %2).")
                        .arg(QDir::toNativeSeparators(companion), QDir::toNativeSeparators(result.keptAs)));
        }
        if (QFileInfo::exists(db) && !QFile::remove(db))
            throw StorageError(QStringLiteral("Não foi possível substituir %1; nada foi restaurado (o banco de "
                                              "dados anterior está também em %2).")
                                   .arg(QDir::toNativeSeparators(db), QDir::toNativeSeparators(result.keptAs)));
        if (!QFile::rename(incoming, db))
            throw StorageError(QStringLiteral("Não foi possível gravar %1; a cópia conferida ficou em %2.")
                                   .arg(QDir::toNativeSeparators(db), QDir::toNativeSeparators(incoming)));
    } catch (...) {
        if (QFileInfo::exists(db)) QFile::remove(incoming);
        throw;
    }
    return result;
}

}  // namespace r2t6
