#include "storage/table.h"

#include "storage/modulerecords.h"

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace r2t6 {

namespace {
// How long a write waits for a lock held elsewhere. The panel's own two
// connections never hold one across handlers, so only an outside program
// (a backup, the sqlite3 shell) can: its reads and copies of this small file
// end well within a second. Everything runs on the one user-interface thread,
// so every event recorded against a lock left standing freezes the panel for
// this long; one second, like the connect time-out, is the most a click may cost.
constexpr int kBusyTimeoutMs = 1000;

// The engine's phrase for a result code, in the operator's language.
QString engineText(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_ERROR:
            return QStringLiteral("erro no comando ao banco de dados");
        case SQLITE_INTERNAL:
        case SQLITE_MISUSE:
            return QStringLiteral("erro interno do banco de dados");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("acesso negado");
        case SQLITE_ABORT:
        case SQLITE_INTERRUPT:
            return QStringLiteral("operação interrompida");
        case SQLITE_BUSY:
            return QStringLiteral("o banco de dados está bloqueado por outro programa");
        case SQLITE_LOCKED:
            return QStringLiteral("uma tabela do banco de dados está bloqueada");
        case SQLITE_NOMEM:
            return QStringLiteral("memória insuficiente");
        case SQLITE_READONLY:
            return QStringLiteral("tentativa de gravar em um banco de dados somente leitura");
        case SQLITE_IOERR:
            return QStringLiteral("erro de leitura ou gravação no disco");
        case SQLITE_CORRUPT:
            return QStringLiteral("o arquivo do banco de dados está danificado");
        case SQLITE_FULL:
            return QStringLiteral("o disco está cheio");
        case SQLITE_CANTOPEN:
            return QStringLiteral("não foi possível abrir o arquivo do banco de dados");
        case SQLITE_PROTOCOL:
            return QStringLiteral("falha no bloqueio do banco de dados");
        case SQLITE_SCHEMA:
            return QStringLiteral("a estrutura do banco de dados mudou");
        case SQLITE_TOOBIG:
            return QStringLiteral("valor grande demais");
        case SQLITE_CONSTRAINT:
            return QStringLiteral("restrição do banco de dados violada");
        case SQLITE_MISMATCH:
            return QStringLiteral("tipo de dado incompatível");
        case SQLITE_NOLFS:
            return QStringLiteral("arquivo grande demais para o sistema");
        case SQLITE_FORMAT:
        case SQLITE_NOTADB:
            return QStringLiteral("o arquivo não é um banco de dados");
        case SQLITE_RANGE:
            return QStringLiteral("parâmetro fora do intervalo");
        default:
            return QStringLiteral("erro desconhecido (código %1)").arg(rc);
    }
}

// The step a failure happened in, in the operator's words.
QString stepText(const char* what) {
    static const std::pair<const char*, const char*> steps[] = {
        {"open", "abertura"},          {"read", "leitura"},     {"insert", "inclusão"},
        {"post", "gravação"},          {"delete", "exclusão"},  {"begin", "início da gravação"},
        {"commit", "fim da gravação"}, {"prepare", "consulta"}, {"checkpoint", "transferência do log (checkpoint)"},
    };
    for (const auto& [key, text] : steps)
        if (std::strcmp(key, what) == 0) return QString::fromUtf8(text);
    return QString::fromUtf8(what);
}

// A file the panel must write beside or into, which this process may not write:
// named, since the engine's own text only ever blames the database.
QString unwritablePart(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isWritable())
        return QStringLiteral(
                   "A pasta %1 está protegida contra gravação; o painel precisa criar e gravar "
                   "arquivos nela (%2-wal, %2-shm).")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()), file.fileName());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("O arquivo do banco de dados está protegido contra gravação.");
    for (const char* suffix : {"-wal", "-shm"}) {
        const QFileInfo part(path + QLatin1String(suffix));
        if (part.exists() && !part.isWritable())
            return QStringLiteral(
                       "O arquivo %1 está protegido contra gravação. Feche o painel e libere a gravação "
                       "desse arquivo (não o apague: pode conter os registros mais novos).")
                .arg(QDir::toNativeSeparators(part.absoluteFilePath()));
    }
    return QString();
}

// What the operator can do about the failures that come from outside the program.
QString failureHint(int rc, const QString& path) {
    if (rc == SQLITE_READONLY_DBMOVED)
        return QStringLiteral(
            "O arquivo do banco de dados foi apagado ou movido com o painel aberto; nada mais "
            "pode ser gravado nele. Restaure o arquivo e abra o painel novamente.");
    switch (rc & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM: {
            const QString part = unwritablePart(path);
            if (!part.isEmpty() || (rc & 0xFF) != SQLITE_READONLY) return part;
            return QStringLiteral("O arquivo do banco de dados está protegido contra gravação.");
        }
        case SQLITE_FULL:
            return QStringLiteral("Não há espaço livre no disco.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("O banco de dados está em uso por outro programa. Tente novamente.");
        case SQLITE_IOERR:
            return QStringLiteral("Falha de leitura ou gravação no disco.");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral(
                       "Feche o painel e restaure uma cópia de segurança do arquivo %1 (com o painel "
                       "fechado, o arquivo Bd sozinho é a cópia completa).")
                .arg(QDir::toNativeSeparators(path));
        default:
            return QString();
    }
}

QVariant columnValue(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(s, i));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                              sqlite3_column_bytes(s, i)));
        case SQLITE_BLOB:
            return QVariant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)), sqlite3_column_bytes(s, i)));
        default:
            return QVariant();
    }
}

void bindValue(sqlite3_stmt* s, int i, const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            sqlite3_bind_int(s, i, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(s, i, v.toLongLong());
            break;
        case QMetaType::QString: {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(s, i);
    }
}

// Resets a statement when leaving a scope, so no read transaction stays open
// and blocks the other connection's writes.
struct ResetGuard {
    sqlite3_stmt* s;
    ~ResetGuard() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};
}  // namespace

QString engineResultText(int rc) { return engineText(rc); }

void StmtReleaser::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

Database::Database(const QString& path) : path_(path) {
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!info.exists() || !info.isFile())
        throw StorageError(QStringLiteral("Arquivo de banco de dados não encontrado: %1").arg(shown));
    if (!info.isReadable())
        throw StorageError(QStringLiteral("O arquivo do banco de dados %1 não pode ser lido com este usuário. "
                                          "Verifique as permissões do arquivo.")
                               .arg(shown));
    // An empty file is what the engine would take for a new database and
    // write a header into; it is not the panel's, and is left as it is.
    if (info.size() == 0)
        throw StorageError(QStringLiteral("O arquivo do banco de dados %1 está vazio (0 bytes): não é um banco de "
                                          "dados do painel. Restaure uma cópia de segurança do arquivo.")
                               .arg(shown));
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString engine = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        QString text =
            QStringLiteral("Não foi possível abrir o banco de dados %1: %2 (%3)").arg(shown, engineText(rc), engine);
        if (const QString hint = failureHint(rc, path); !hint.isEmpty()) text += QLatin1Char('\r') + hint;
        throw StorageError(text);
    }
    // A constructor that throws runs no destructor: the connection is closed here.
    try {
        configure();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

bool Database::holdsPanelTables() const {
    sqlite3_stmt* raw = nullptr;
    check(sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?1, ?2)", -1,
                             &raw, nullptr),
          "open");
    Stmt s(raw);
    const QByteArray valores = kValoresTable.toUtf8(), eventos = kEventosTable.toUtf8();
    sqlite3_bind_text(raw, 1, valores.constData(), int(valores.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, eventos.constData(), int(eventos.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) check(rc, "open");
    return sqlite3_column_int(raw, 0) == 2;
}

void Database::configure() {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A file that is not a database shows up at the first read.
    check(sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), "open");
    // Every event is stored on the user-interface thread, up to 200 a second
    // while inputs chatter. With a rollback journal each commit syncs the disk
    // two times and creates and deletes a file: 1 to 15 ms, more than the tick
    // has. With a write-ahead log a commit is one write into the log, already
    // in the system's hands when post() returns, so a stored event survives a
    // crash of the program; the disk is synced at each checkpoint.
    // A read-only file keeps its journal (no log can be written beside it), and
    // so does a file another program holds while the switch is asked for.
    // The switch rewrites the file's header: only a file that holds the
    // panel's tables gets it; any other is refused later, unchanged.
    if (!sqlite3_db_readonly(db_, "main") && holdsPanelTables())
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // FULL: the log is synced at every commit, so a stored record also
    // survives a power loss, not only a crash of the program.
    check(sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), "open");
    // Closing writes nothing: a checkpoint failing there could not be reported
    // to anyone. The log stays beside the file and the next start reads it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void Database::requireUnmoved(const char* what) const {
    // The log would go on taking writes for a file that was deleted or moved
    // away, and they would be lost without a word.
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return;
    throw StorageError(QStringLiteral("Erro no banco de dados %1 (%2): %3 (%4)\r%5")
                           .arg(QDir::toNativeSeparators(path_), stepText(what), engineText(SQLITE_READONLY_DBMOVED),
                                QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY_DBMOVED)),
                                failureHint(SQLITE_READONLY_DBMOVED, path_)));
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::checkpoint() {
    // Without a log (a file kept in journal mode) there is nothing to fold back.
    check(sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), "checkpoint");
}

void Database::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

void Database::exec(const char* sql, const char* what) {
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), what);
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.requireUnmoved("begin");
    db_.exec("BEGIN IMMEDIATE", "begin");
}

Transaction::~Transaction() {
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.exec("COMMIT", "commit");
    open_ = false;
}

QString Database::errorText() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

void Database::check(int rc, const char* what) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    QString text = QStringLiteral("Erro no banco de dados %1 (%2): %3 (%4)")
                       .arg(QDir::toNativeSeparators(path_), stepText(what), engineText(rc), errorText());
    if (const QString hint = failureHint(rc, path_); !hint.isEmpty()) text += QLatin1Char('\r') + hint;
    throw StorageError(text);
}

Table::Table(Database& db, QString name) : db_(db), name_(std::move(name)) {}
Table::~Table() = default;

QString Table::quoted(const QString& identifier) const {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Stmt Table::prepare(const QString& sql) const {
    sqlite3_stmt* s = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    db_.check(sqlite3_prepare_v2(db_.handle(), utf8.constData(), int(utf8.size()), &s, nullptr), "prepare");
    return Stmt(s);
}

void Table::open() {
    close();
    // The table name is bound as a value here; it only reaches statement text
    // below once the file has confirmed that such a table exists.
    {
        Stmt s = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        const QByteArray n = name_.toUtf8();
        sqlite3_bind_text(s.get(), 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            columns_.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))));
            affinity_.push_back(affinityOf(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))));
        }
        db_.check(rc, "open");
    }
    if (columns_.empty())
        throw StorageError(QStringLiteral("Tabela %1 não encontrada no banco de dados %2")
                               .arg(name_, QDir::toNativeSeparators(db_.path())));
    // The declared columns by name, in the order of columns_: "*" would also
    // bring generated columns, which pragma_table_info leaves out, and shift
    // every column after one.
    selectRow_ = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(columnList(), quoted(name_)));
    open_ = true;
    loadRowIds();
    cur_ = 0;
}

void Table::close() {
    open_ = false;
    columns_.clear();
    affinity_.clear();
    rowIds_.clear();
    pending_.clear();
    mode_ = Mode::Browse;
    selectRow_.reset();
    writes_.clear();
    rowCachedFor_ = -1;
    cur_ = 0;
}

void Table::requireOpen() const {
    if (!open_) throw StorageError(QStringLiteral("Tabela %1 não está aberta").arg(name_));
}

void Table::requireRow(const char* what) const {
    requireOpen();
    if (eof())
        throw StorageError(
            QStringLiteral("Tabela %1: não há registro atual (%2)").arg(name_, QString::fromLatin1(what)));
}

void Table::loadRowIds() {
    Stmt s = prepare(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoted(name_)));
    rowIds_.clear();
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) rowIds_.push_back(sqlite3_column_int64(s.get(), 0));
    db_.check(rc, "read");
    rowCachedFor_ = -1;
}

void Table::first() {
    requireOpen();
    cancel();
    cur_ = 0;
}

void Table::next() {
    requireOpen();
    cancel();
    if (cur_ < int(rowIds_.size())) ++cur_;
}

bool Table::eof() const { return cur_ >= int(rowIds_.size()); }

int Table::recordCount() const {
    requireOpen();
    return int(rowIds_.size());
}

void Table::moveTo(int place) {
    requireOpen();
    cancel();
    cur_ = std::clamp(place, 0, std::max(0, int(rowIds_.size()) - 1));
}

void Table::refresh() {
    requireOpen();
    cancel();
    const qint64 was = eof() ? -1 : rowIds_[cur_];
    loadRowIds();
    for (int i = 0; i < int(rowIds_.size()); ++i)
        if (rowIds_[i] == was) {
            cur_ = i;
            return;
        }
    cur_ = std::min(cur_, int(rowIds_.size()));
}

bool Table::hasColumn(const QString& column) const {
    return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

int Table::columnIndex(const QString& column) const {
    requireOpen();
    const auto it = std::find(columns_.begin(), columns_.end(), column);
    if (it == columns_.end())
        throw StorageError(QStringLiteral("Campo '%1' não encontrado na tabela %2").arg(column, name_));
    return int(it - columns_.begin());
}

void Table::requireColumn(int column) const {
    requireOpen();
    if (column < 0 || column >= int(columns_.size()))
        throw StorageError(QStringLiteral("Campo %1 não encontrado na tabela %2").arg(column).arg(name_));
}

QString Table::columnList() const {
    QStringList names;
    for (const QString& c : columns_) names << quoted(c);
    return names.join(u',');
}

const QVariant& Table::value(int i) const {
    requireColumn(i);
    requireRow("leitura");
    const qint64 id = rowIds_[cur_];
    if (rowCachedFor_ != id) {
        sqlite3_stmt* s = selectRow_.get();
        ResetGuard guard{s};
        sqlite3_bind_int64(s, 1, id);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            throw StorageError(QStringLiteral("Tabela %1: o registro atual não existe mais no arquivo").arg(name_));
        db_.check(rc, "read");
        row_.assign(columns_.size(), QVariant());
        for (int c = 0; c < int(columns_.size()) && c < sqlite3_column_count(s); ++c) row_[c] = columnValue(s, c);
        rowCachedFor_ = id;
    }
    return row_[i];
}

QString Table::asText(const QString& column) const { return asText(columnIndex(column)); }
int Table::asInt(const QString& column) const { return asInt(columnIndex(column)); }

QString Table::asText(int column) const {
    const QVariant& v = value(column);
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

int Table::asInt(int column) const {
    const QVariant& v = value(column);
    bool ok = false;
    qint64 n = 0;
    if (v.typeId() == QMetaType::LongLong) {
        n = v.toLongLong();
        ok = true;
    } else if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        ok = d == double(qint64(d));
        n = qint64(d);
    } else if (v.typeId() == QMetaType::QString) {
        n = v.toString().trimmed().toLongLong(&ok, 10);
    }
    if (!ok || n < INT32_MIN || n > INT32_MAX)
        throw StorageError(QStringLiteral("'%1' não é um valor inteiro válido para o campo %2 da tabela %3")
                               .arg(v.isNull() ? QString() : v.toString(), columns_[column], name_));
    return int(n);
}

bool Table::asBool(const QString& column) const {
    const QVariant& v = value(columnIndex(column));
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong() != 0;
    if (v.typeId() == QMetaType::Double) return v.toDouble() != 0.0;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        throw StorageError(
            QStringLiteral("'%1' não é um valor lógico válido para o campo %2 da tabela %3").arg(t, column, name_));
    return n != 0;
}

void Table::edit() {
    requireOpen();
    if (rowIds_.empty()) {
        append();
        return;
    }
    requireRow("edição");
    if (mode_ == Mode::Browse) {
        mode_ = Mode::Edit;
        pending_.clear();
    }
}

void Table::append() {
    requireOpen();
    cancel();
    mode_ = Mode::Insert;
}

void Table::set(int i, const QVariant& v) {
    requireColumn(i);
    if (mode_ == Mode::Browse) throw StorageError(QStringLiteral("Tabela %1 não está em modo de edição").arg(name_));
    for (auto& [c, val] : pending_)
        if (c == i) {
            val = v;
            return;
        }
    pending_.emplace_back(i, v);
}

void Table::setText(const QString& column, const QString& value) { set(columnIndex(column), QVariant(value)); }
void Table::setInt(const QString& column, qint64 value) { set(columnIndex(column), QVariant(value)); }
void Table::setBool(const QString& column, bool value) { set(columnIndex(column), QVariant(value)); }
void Table::setText(int column, const QString& value) { set(column, QVariant(value)); }
void Table::setInt(int column, qint64 value) { set(column, QVariant(value)); }

// The statement that writes the pending columns, prepared once per table, kind
// of write and set of columns: the event ring writes the same eight columns
// every time, up to 200 times a second.
sqlite3_stmt* Table::writeStatement() {
    std::vector<int> key{mode_ == Mode::Insert ? 0 : 1};
    for (const auto& [c, v] : pending_) key.push_back(c);
    Stmt& cached = writes_[key];
    if (cached) return cached.get();
    QStringList names;
    for (const auto& [c, v] : pending_) names << quoted(columns_[c]);
    if (mode_ == Mode::Insert) {
        QStringList marks;
        for (int i = 1; i <= int(pending_.size()); ++i) marks << QStringLiteral("?%1").arg(i);
        cached = pending_.empty() ? prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(name_)))
                                  : prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(quoted(name_), names.join(u','), marks.join(u',')));
    } else {
        QStringList sets;
        for (int i = 0; i < int(names.size()); ++i) sets << QStringLiteral("%1 = ?%2").arg(names[i]).arg(i + 1);
        cached = prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                             .arg(quoted(name_), sets.join(u','))
                             .arg(pending_.size() + 1));
    }
    return cached.get();
}

// The type affinity the engine gives a column of this declared type: its
// rules, in their order, on the type's bytes with ASCII letters folded.
Table::Affinity Table::affinityOf(const char* declared) {
    QByteArray t(declared ? declared : "");
    for (char& ch : t)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    if (t.contains("INT")) return Affinity::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) return Affinity::Text;
    if (t.contains("BLOB") || t.isEmpty()) return Affinity::Blob;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

bool Table::storedAsBound() const {
    if (pending_.size() != columns_.size()) return false;  // the others would hold what the file put there
    for (const auto& [c, v] : pending_) {
        const Affinity a = affinity_[c];
        switch (v.typeId()) {
            case QMetaType::QString:
                // Text stays text where the column does not try numbers;
                // a string that is not valid UTF-16 is stored changed.
                if ((a != Affinity::Text && a != Affinity::Blob) || !v.toString().isValidUtf16()) return false;
                break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
                if (a == Affinity::Text || a == Affinity::Real) return false;
                break;
            default:
                return false;
        }
    }
    return true;
}

void Table::post(RowAfterPost after) {
    requireOpen();
    if (mode_ == Mode::Browse) return;
    // Inside a transaction the file was looked at when it began (Transaction),
    // within the same handler: once is enough for all its rows.
    if (sqlite3_get_autocommit(db_.handle())) db_.requireUnmoved(mode_ == Mode::Insert ? "insert" : "post");
    if (mode_ == Mode::Edit && pending_.empty()) {
        mode_ = Mode::Browse;
        return;
    }
    sqlite3_stmt* s = writeStatement();
    ResetGuard guard{s};
    if (mode_ == Mode::Edit) sqlite3_bind_int64(s, int(pending_.size()) + 1, rowIds_[cur_]);
    for (int i = 0; i < int(pending_.size()); ++i) bindValue(s, i + 1, pending_[i].second);
    const bool keep = after == RowAfterPost::KeepWhenStoredAsBound && storedAsBound();
    sqlite3* h = db_.handle();
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(h);
    rowCachedFor_ = -1;
    db_.check(sqlite3_step(s), mode_ == Mode::Insert ? "insert" : "post");
    if (mode_ == Mode::Insert) {
        rowIds_.push_back(sqlite3_last_insert_rowid(h));
        cur_ = int(rowIds_.size()) - 1;
    }
    // One row changed, this one, by this statement alone: a trigger's change
    // counts in the total but not in sqlite3_changes.
    if (keep && sqlite3_changes64(h) == 1 && sqlite3_total_changes64(h) - changesBefore == 1) {
        row_.assign(columns_.size(), QVariant());
        for (const auto& [c, v] : pending_)
            row_[c] = v.typeId() == QMetaType::QString ? v : QVariant(qint64(v.toLongLong()));  // as read back
        rowCachedFor_ = rowIds_[cur_];
    }
    mode_ = Mode::Browse;
    pending_.clear();
}

void Table::cancel() {
    mode_ = Mode::Browse;
    pending_.clear();
}

void Table::deleteCurrent() {
    requireRow("exclusão");
    cancel();
    db_.requireUnmoved("delete");
    Stmt s = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(name_)));
    sqlite3_bind_int64(s.get(), 1, rowIds_[cur_]);
    db_.check(sqlite3_step(s.get()), "delete");
    rowIds_.erase(rowIds_.begin() + cur_);
    rowCachedFor_ = -1;
}

void Table::deleteFollowing() {
    requireRow("exclusão");
    cancel();
    if (sqlite3_get_autocommit(db_.handle())) db_.requireUnmoved("delete");
    Stmt s = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid > ?1").arg(quoted(name_)));
    sqlite3_bind_int64(s.get(), 1, rowIds_[cur_]);
    db_.check(sqlite3_step(s.get()), "delete");
    rowIds_.resize(cur_ + 1);
    rowCachedFor_ = -1;
}

}  // namespace r2t6
