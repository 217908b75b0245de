#include "storage/reader.h"

#include "storage/table.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace r2t6 {

Reader::Reader(const QString& path) : path_(path) {
    if (!QFileInfo(path).isFile())
        throw StorageError(QStringLiteral("Arquivo de banco de dados não encontrado: %1").arg(path));
    // Opened for writing only so that a log beside the file can be read (its
    // index lives in the shared-memory file); query_only keeps every write out.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, text));
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kReaderBusyWaitMs);
    // The last connection to close would otherwise fold the log into the file:
    // a write, and one the running panel's own checkpoint does anyway.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
}

Reader::~Reader() { sqlite3_close_v2(db_); }

void Reader::check(int rc, const char* what) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    throw StorageError(QStringLiteral("Erro no banco de dados %1 (%2): %3")
                           .arg(path_, QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(db_))));
}

int Reader::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

bool looksLikeDatabase(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QStringList integrityProblems(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &raw, nullptr);
    Stmt s(raw);
    QStringList found;
    if (rc == SQLITE_OK) rc = SQLITE_ROW;
    while (rc == SQLITE_ROW && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        if (line != u"ok") found << line;
    }
    if (rc != SQLITE_DONE) found << QString::fromUtf8(sqlite3_errmsg(db));
    return found;
}

}  // namespace r2t6
