#pragma once
// Table access to the database file: a cursor that walks one table whole, in
// the order the rows were created, as the panel has always used it (first,
// next, end test, count, read, edit/insert, post, delete, re-read).
// Every statement is prepared and every value bound; only table and column
// names that the file itself declares ever appear in statement text.
// All member functions are to be called from the user-interface thread only.

#include "core/errors.h"

#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace r2t6 {

// A failed table operation; text() is what the operator is shown.
class StorageError : public Error {
public:
    using Error::Error;
};

// The engine's phrase for a result code, in the operator's language.
QString engineResultText(int rc);

// One connection to the database file. Never creates the file.
class Database {
public:
    // Opens an existing file for reading and writing; throws StorageError when
    // it does not exist or is not a database.
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Throws StorageError with the engine's message when rc is an error.
    void check(int rc, const char* what) const;
    // Throws StorageError when the file was deleted or moved away since it was opened.
    void requireUnmoved(const char* what) const;
    QString errorText() const;
    // Copies the write-ahead log into the file and empties it, so the file alone
    // is complete; throws StorageError when another connection keeps it from finishing.
    void checkpoint();
    // How long a write waits for a lock another program holds before it fails.
    void setBusyTimeout(int ms);
    // Runs one statement without parameters; throws StorageError.
    void exec(const char* sql, const char* what);

private:
    void configure();               // the connection's settings; throws StorageError
    bool holdsPanelTables() const;  // both of the panel's tables are declared in the file

    QString path_;
    sqlite3* db_ = nullptr;
};

// One write transaction: the lock is taken at once (a file another program
// holds fails here, before anything changed); whatever is not committed is
// rolled back when it goes out of scope.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

struct StmtReleaser {
    void operator()(sqlite3_stmt* s) const;
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtReleaser>;

class Table {
public:
    Table(Database& db, QString name);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& name() const { return name_; }
    Database& database() const { return db_; }

    void open();  // reads the columns and the rows; throws when the table is missing
    void close();
    bool isOpen() const { return open_; }

    // Cursor movement in table order (creation order).
    void first();
    void next();
    bool eof() const;  // past the last row (or no rows)
    int recordCount() const;
    int recNo() const { return cur_; }  // 0-based place of the current row
    void moveTo(int place);             // clamps to the last row
    void refresh();                     // re-read the rows from the file; keeps the place when it still exists

    // Reading the current row. Throws StorageError when there is no current
    // row, the column does not exist, or the value cannot be converted.
    QString asText(const QString& column) const;
    int asInt(const QString& column) const;
    bool asBool(const QString& column) const;
    bool hasColumn(const QString& column) const;
    // A column's place, for a caller that reads or writes the same columns
    // row after row; throws StorageError when unknown. Good until close().
    int columnIndex(const QString& column) const;
    QString asText(int column) const;
    int asInt(int column) const;

    // Changing rows. edit() on a table without rows starts an insert instead.
    void edit();
    void append();  // a new row, last in table order
    void setText(const QString& column, const QString& value);
    void setInt(const QString& column, qint64 value);
    void setBool(const QString& column, bool value);
    void setText(int column, const QString& value);
    void setInt(int column, qint64 value);
    // What a read of the row just posted costs. Reread: the next read asks
    // the file. KeepWhenStoredAsBound: when the file provably holds the
    // values as they were bound (every column written, each into a column
    // whose type keeps it as it is, and no trigger changed a row), they are
    // the row, and reading it asks nothing; otherwise it is read again.
    enum class RowAfterPost { Reread, KeepWhenStoredAsBound };
    // Makes the pending change durable; the cursor stays on the row.
    void post(RowAfterPost after = RowAfterPost::Reread);
    void cancel();  // forgets a pending change
    bool editing() const { return mode_ != Mode::Browse; }
    void deleteCurrent();  // the cursor then stands on the row that followed it
    // Deletes every row after the current one, in one statement; the cursor
    // stays on the current row.
    void deleteFollowing();

private:
    enum class Mode { Browse, Edit, Insert };
    const QVariant& value(int column) const;
    void requireColumn(int column) const;
    void loadRowIds();
    void requireOpen() const;
    void requireRow(const char* what) const;
    void set(int column, const QVariant& value);
    QString columnList() const;  // every declared column, quoted, in the file's order
    QString quoted(const QString& identifier) const;
    Stmt prepare(const QString& sql) const;

    Database& db_;
    QString name_;
    bool open_ = false;
    std::vector<QString> columns_;
    enum class Affinity { Text, Numeric, Integer, Real, Blob };
    std::vector<Affinity> affinity_;  // of each column, from its declared type
    static Affinity affinityOf(const char* declared);
    bool storedAsBound() const;  // the pending values are what the file will hold
    std::vector<qint64> rowIds_;
    int cur_ = 0;
    Mode mode_ = Mode::Browse;
    std::vector<std::pair<int, QVariant>> pending_;
    mutable std::vector<QVariant> row_;  // cached values of the current row
    mutable qint64 rowCachedFor_ = -1;
    Stmt selectRow_;
    sqlite3_stmt* writeStatement();  // for the pending change, prepared once per kind and columns
    std::map<std::vector<int>, Stmt> writes_;
};

}  // namespace r2t6
