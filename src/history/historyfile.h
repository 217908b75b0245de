#pragma once
// The history file, Historico, beside Bd in the data folder: every event the
// ring has held, kept by days beyond the ring's 201 records. One connection;
// the panel writes through it, the tool, the history window and the forwarder
// read through it. User-interface thread only, like the rest of the storage.

#include "storage/table.h"

#include <QSet>
#include <QString>
#include <map>

struct sqlite3;

namespace r2t6 {

inline constexpr int kHistoryVersion = 1;
inline constexpr int kDefaultKeepDays = 400;
inline constexpr int kDefaultMaxMb = 2048;
inline constexpr int kMaxKeepDays = 36500;
inline constexpr int kMaxMaxMb = 1024 * 1024;  // 1 TB

class HistoryFile {
public:
    enum class Mode {
        Write,  // creates the file when missing, brings an older one up to date
        Read,   // never creates nor writes; reads what the log beside it holds
    };
    // Throws StorageError naming the file, in Portuguese, when it cannot be
    // used: a folder, not a database, damaged, another program's, made by a
    // newer panel, or (Write) protected against writing. Such a file is never
    // changed.
    HistoryFile(const QString& path, Mode mode);
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }
    Mode mode() const { return mode_; }

    // Throws StorageError naming the file and the step when rc is an error.
    void check(int rc, const char* what) const;
    Stmt prepare(const char* sql) const;
    // A statement prepared once and kept for the life of the connection, for
    // the ones run at every record; reset after use by the caller.
    sqlite3_stmt* cached(const char* sql);
    void exec(const char* sql, const char* what);
    void setBusyTimeout(int ms);

    // Retention, stored in the file: days kept and the size the file may reach.
    int keepDays() const;
    int maxMb() const;
    void setKeepDays(int days);
    void setMaxMb(int mb);
    // A setting by name; `fallback` when absent.
    QString setting(const char* name, const QString& fallback = {}) const;
    void setSetting(const char* name, const QString& value);

    // The locations the file's list holds, read once: a writer adds to the
    // list only one it does not hold yet.
    bool knowsLocal(const QString& local);
    void rememberLocal(const QString& local) { locals_.insert(local); }

    // Bytes the events take (pages in use), and the file's own size.
    qint64 usedBytes() const;
    qint64 eventCount() const;  // counts every row: for tools and tests, not the panel's ticks

private:
    void configureForWriting();
    void validate();  // the file is ours and a version this program reads
    void createOrUpgrade(int version);

    QString path_;
    Mode mode_;
    sqlite3* db_ = nullptr;
    std::map<const char*, Stmt> cached_;
    QSet<QString> locals_;
    bool localsRead_ = false;  // keyed by the statement text's address
};

// The Portuguese sentence the panel shows once when the history cannot be
// used: names the file and why, and says that supervision goes on.
QString historyUnusableText(const QString& why);

}  // namespace r2t6
