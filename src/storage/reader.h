#pragma once
// A connection that only reads the database file, for the commands that take
// the records out of it while the panel may be running: it never writes, never
// folds the log back, and waits for a lock no longer than the panel waits for
// one when it stores a record. Single-threaded, like the rest of the storage.

#include "core/errors.h"

#include <QString>
#include <memory>

struct sqlite3;

namespace r2t6 {

// The longest a reader or a copy waits for a lock; no longer than the panel's
// own wait for a record, so neither side ever outwaits the other.
inline constexpr int kReaderBusyWaitMs = 50;

class Reader {
public:
    // Throws StorageError (Portuguese) when the file does not exist or cannot be opened.
    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }
    // Throws StorageError naming the file and `what` when rc is an error.
    void check(int rc, const char* what) const;
    // Runs one statement without parameters and results; returns the engine's code.
    int exec(const char* sql);

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

// Whether `path` holds an SQLite file at all (its first sixteen bytes).
bool looksLikeDatabase(const QString& path);

// PRAGMA integrity_check of an open connection: empty when sound, otherwise
// the engine's findings (at most a few), or its error when it could not run.
QStringList integrityProblems(sqlite3* db);

}  // namespace r2t6
