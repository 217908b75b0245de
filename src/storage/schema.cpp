/*
 * Builds the panel's database file and changes its access password. Both tables' columns are
 * defined once, as ColumnDef lists that give both the CREATE TABLE text and the column names other
 * code checks against. createDatabase makes the two tables through a bare engine handle in one
 * transaction and closes it. It then reopens the file through Database and Table to write the
 * settings row, and ends by folding the log back into the file. setAccessPassword ends the same
 * way after its single edit.
 */
#include "storage/schema.h"

#include "storage/modulerecords.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>

namespace r2t6 {

namespace {
struct ColumnDef {
    QString name;
    const char* type;
};

// This is the declared order of the table and the order valoresColumns reports: the six module
// columns, then each per-item group for items 1 to kItems, then the five settings columns.
std::vector<ColumnDef> valoresDefs() {
    std::vector<ColumnDef> d = {{col::Local, "TEXT"}, {col::Posicao_tela, "TEXT"}, {col::Ip, "TEXT"},
                                {col::Porta, "TEXT"}, {col::Ns, "TEXT"},           {col::Senha_conecta, "TEXT"}};
    for (int n = 1; n <= kItems; ++n) d.push_back({col::inputName(n), "TEXT"});
    for (int n = 1; n <= kItems; ++n) d.push_back({col::inputNaNf(n), "INTEGER"});
    for (int n = 1; n <= kItems; ++n) d.push_back({col::inputSound(n), "INTEGER"});
    for (int n = 1; n <= kItems; ++n) d.push_back({col::outputName(n), "TEXT"});
    for (int n = 1; n <= kItems; ++n) d.push_back({col::outputPulse(n), "INTEGER"});
    for (int n = 1; n <= kItems; ++n) d.push_back({col::outputPulseTime(n), "INTEGER"});
    d.push_back({col::Qtde_modulos, "INTEGER"});
    d.push_back({col::Senha_software, "TEXT"});
    d.push_back({col::Ultimo_indice_registrado, "INTEGER"});
    d.push_back({col::Form_width, "INTEGER"});
    d.push_back({col::Form_heigth, "INTEGER"});
    return d;
}

std::vector<ColumnDef> eventosDefs() {
    return {{col::Indice, "INTEGER"},   {col::Tipo_evento, "TEXT"}, {col::Descricao, "TEXT"},
            {col::Data_evento, "TEXT"}, {col::Hora_evento, "TEXT"}, {col::Ip_causador, "TEXT"},
            {col::Ns_causador, "TEXT"}, {col::Acao, "TEXT"}};
}

// Example: a list holding only {Ip, "TEXT"} gives CREATE TABLE "<table>" ("Ip" TEXT); names go
// between double quotes exactly as they are.
QString createStatement(const QString& table, const std::vector<ColumnDef>& defs) {
    QStringList cols;
    for (const auto& d : defs) cols << QStringLiteral("\"%1\" %2").arg(d.name, QString::fromLatin1(d.type));
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, cols.join(QStringLiteral(", ")));
}

QStringList names(const std::vector<ColumnDef>& defs) {
    QStringList l;
    for (const auto& d : defs) l << d.name;
    return l;
}

// The engine's message is freed before the throw; a null message becomes "unknown error".
void execOrThrow(sqlite3* db, const QString& sql, const QString& path) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw StorageError(QStringLiteral("Erro ao criar o banco de dados %1: %2").arg(path, text));
    }
}
}  // namespace

// A StorageError from the checkpoint becomes false rather than a throw, since the committed change
// already stands in the log.
bool foldBackLog(Database& conn) {
    try {
        conn.checkpoint();
        return true;
    } catch (const StorageError&) {
        return false;  // what was committed stays in the log, which every reader reads
    }
}

QStringList valoresColumns() { return names(valoresDefs()); }
QStringList eventosColumns() { return names(eventosDefs()); }

bool createDatabase(const QString& path, const QString& accessPassword, bool replace,
                    const SettingsDefaults& defaults) {
    // The old file is removed first, then its journal, log and shared-memory files, so the new
    // file cannot pick up a leftover log. Only the main file's removal is checked.
    if (QFileInfo::exists(path)) {
        if (!replace) throw StorageError(QStringLiteral("O banco de dados %1 já existe").arg(path));
        if (!QFile::remove(path)) throw StorageError(QStringLiteral("Não foi possível substituir %1").arg(path));
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    // The handle may be set even when the open fails; it is closed before the throw, and a null
    // handle means none could be allocated.
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const QString text = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory");
        sqlite3_close(raw);
        throw StorageError(QStringLiteral("Não foi possível criar o banco de dados %1: %2").arg(path, text));
    }
    // A throw from any step below closes the handle through db, leaving the uncommitted tables
    // out. reset() closes it before Database opens the same file.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    execOrThrow(raw, QStringLiteral("BEGIN"), path);
    execOrThrow(raw, createStatement(kValoresTable, valoresDefs()), path);
    execOrThrow(raw, createStatement(kEventosTable, eventosDefs()), path);
    execOrThrow(raw, QStringLiteral("COMMIT"), path);
    db.reset();

    // The settings row goes in through the same table layer the panel uses.
    Database conn(path);
    // This is a fresh connection, and it switches the file to the write-ahead log only because
    // both tables now exist.
    Table t(conn, kValoresTable);
    t.open();
    // Only the five settings columns are set, so the insert leaves the module and per-item columns
    // null in this row.
    t.append();
    t.setInt(col::Qtde_modulos, defaults.quantity);
    t.setText(col::Senha_software, accessPassword);
    t.setInt(col::Ultimo_indice_registrado, 0);
    t.setInt(col::Form_width, defaults.width);
    t.setInt(col::Form_heigth, defaults.height);
    t.post();
    // Folded back from the log, so the file alone is the database (a copy of Bd
    // taken now is complete), as after the panel's clean exit.
    return foldBackLog(conn);
}

bool setAccessPassword(const QString& path, const QString& accessPassword) {
    Database conn(path);
    Table t(conn, kValoresTable);
    t.open();
    // A file without rows is refused rather than given a settings row; the first row is taken as
    // the settings row.
    if (t.recordCount() == 0)
        throw StorageError(QStringLiteral("O banco de dados %1 não tem a linha de configurações").arg(path));
    t.first();
    t.edit();
    t.setText(col::Senha_software, accessPassword);
    t.post();
    return foldBackLog(conn);  // Bd alone holds the new password
}

}  // namespace r2t6
