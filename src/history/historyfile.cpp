#include "history/historyfile.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace r2t6 {

namespace {
// "R2T6" in the file's header: a file with another number is another program's.
constexpr int kApplicationId = 0x52325436;
// How long a write waits for a lock another program (a copy, the forwarder
// checkpointing) holds: short, as the ring's, since the records wait in order.
constexpr int kBusyWaitMs = 50;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Version 1: the events, the locations they name (for the window's list, so
// it never scans the events), and the settings. seq never comes back, even
// once the oldest events are gone, so a copy elsewhere can key on it: a new
// row takes the highest plus one, and retention never removes the newest.
constexpr const char* kSchemaV1 =
    "CREATE TABLE eventos("
    " seq INTEGER PRIMARY KEY,"
    " numero INTEGER,"  // the ring's number, N
    " evento TEXT NOT NULL, estado TEXT NOT NULL, data TEXT NOT NULL, hora TEXT NOT NULL,"
    " ip TEXT NOT NULL, id TEXT NOT NULL, obs TEXT NOT NULL,"
    " local TEXT NOT NULL,"
    " utc_ms INTEGER NOT NULL,"   // milliseconds since 1970, UTC
    " fuso_s INTEGER NOT NULL);"  // the workstation's offset from UTC at the event, seconds
    // Periods are asked in wall-clock time, the time the operator read: the
    // index is on it, so a day's first page reads only that day's rows.
    "CREATE INDEX eventos_hora ON eventos(utc_ms + fuso_s * 1000);"
    "CREATE TABLE locais(local TEXT PRIMARY KEY) WITHOUT ROWID;"
    "CREATE TABLE ajustes(nome TEXT PRIMARY KEY, valor) WITHOUT ROWID;";

struct Closer {
    sqlite3*& db;
    bool armed = true;
    ~Closer() {
        if (armed) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
};
}  // namespace

QString historyUnusableText(const QString& why) {
    return QStringLiteral(
               "O histórico de eventos não pode ser usado: %1\r\rO painel continua supervisionando os módulos e "
               "gravando os eventos no relatório (F2), mas não no histórico enquanto isso não for corrigido.")
        .arg(why);
}

HistoryFile::HistoryFile(const QString& path, Mode mode) : path_(path), mode_(mode) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw StorageError(
            QStringLiteral("%1 não é um arquivo (é uma pasta ou outro tipo de entrada).").arg(shown(path)));
    if (mode == Mode::Read && !info.exists())
        throw StorageError(QStringLiteral("O histórico de eventos %1 não existe.").arg(shown(path)));
    if (info.exists() && !info.isReadable())
        throw StorageError(QStringLiteral("O arquivo %1 não pode ser lido com este usuário; verifique suas permissões.")
                               .arg(shown(path)));
    // A file that is there but is not a database is another program's: never
    // written into (the engine would take an empty one for its own).
    if (info.exists() && info.size() > 0) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            throw StorageError(QStringLiteral("%1 não é um arquivo de histórico do painel (não é um banco de dados).")
                                   .arg(shown(path)));
    }
    // Read: opened for writing only so that a log beside the file can be read.
    const int flags = SQLITE_OPEN_READWRITE | (mode == Mode::Write ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    Closer closer{db_};
    if (rc != SQLITE_OK)
        throw StorageError(QStringLiteral("Não foi possível abrir o histórico de eventos %1: %2")
                               .arg(shown(path), engineResultText(rc)));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    if (mode == Mode::Read) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    validate();
    if (mode == Mode::Write) configureForWriting();
    closer.armed = false;
}

HistoryFile::~HistoryFile() {
    cached_.clear();
    sqlite3_close_v2(db_);
}

sqlite3_stmt* HistoryFile::cached(const char* sql) {
    auto it = cached_.find(sql);
    if (it == cached_.end()) it = cached_.emplace(sql, prepare(sql)).first;
    return it->second.get();
}

void HistoryFile::check(int rc, const char* what) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    QString text =
        QStringLiteral("Erro no histórico de eventos %1 (%2): %3 (%4)")
            .arg(shown(path_), QString::fromLatin1(what), engineResultText(rc), QString::fromUtf8(sqlite3_errmsg(db_)));
    if ((rc & 0xFF) == SQLITE_FULL) text += QStringLiteral("\rNão há espaço livre no disco.");
    throw StorageError(text);
}

Stmt HistoryFile::prepare(const char* sql) const {
    sqlite3_stmt* raw = nullptr;
    check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr), "consulta");
    return Stmt(raw);
}

void HistoryFile::exec(const char* sql, const char* what) {
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), what);
}

void HistoryFile::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

void HistoryFile::validate() {
    // The header's numbers; a damaged file fails here, before anything is written.
    const auto pragmaInt = [this](const char* sql) {
        Stmt s = prepare(sql);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) check(rc, "abertura");
        return sqlite3_column_int(s.get(), 0);
    };
    const int appId = pragmaInt("PRAGMA application_id");
    const int version = pragmaInt("PRAGMA user_version");
    const int objects = pragmaInt("SELECT count(*) FROM sqlite_master");
    if (appId != kApplicationId && !(appId == 0 && version == 0 && objects == 0))
        throw StorageError(
            QStringLiteral("%1 não é um arquivo de histórico do painel (é de outro programa); ele não foi alterado.")
                .arg(shown(path_)));
    if (version > kHistoryVersion)
        throw StorageError(QStringLiteral("O histórico de eventos %1 foi feito por uma versão mais nova do painel "
                                          "(versão %2 do arquivo; esta lê até a %3); ele não foi alterado.")
                               .arg(shown(path_))
                               .arg(version)
                               .arg(kHistoryVersion));
    if (version >= 1) {
        // The roots of the events and of their index, read before anything is
        // written: a damaged file is refused as it is, not switched to the
        // log or written into, and shows now rather than in the middle of a report.
        for (const char* probe : {"SELECT seq FROM eventos ORDER BY seq DESC LIMIT 1",
                                  "SELECT seq FROM eventos ORDER BY utc_ms + fuso_s * 1000 LIMIT 1",
                                  "SELECT local FROM locais LIMIT 1", "SELECT valor FROM ajustes LIMIT 1"}) {
            Stmt s = prepare(probe);
            check(sqlite3_step(s.get()), "leitura");
        }
    }
    if (mode_ == Mode::Read) {
        if (version < kHistoryVersion)
            throw StorageError(
                QStringLiteral("O histórico de eventos %1 ainda não foi preparado pelo painel.").arg(shown(path_)));
        return;
    }
    if (sqlite3_db_readonly(db_, "main"))
        throw StorageError(
            QStringLiteral("O histórico de eventos %1 está protegido contra gravação.").arg(shown(path_)));
    if (version < kHistoryVersion) createOrUpgrade(version);
}

void HistoryFile::createOrUpgrade(int version) {
    exec("BEGIN IMMEDIATE", "início da gravação");
    try {
        // Another program may have made it meanwhile: asked again under the lock.
        Stmt s = prepare("PRAGMA user_version");
        check(sqlite3_step(s.get()), "leitura");
        const int now = sqlite3_column_int(s.get(), 0);
        s.reset();
        if (now == version) {
            if (version == 0) exec(kSchemaV1, "criação");
            exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId).toUtf8().constData(), "criação");
            exec(QStringLiteral("PRAGMA user_version=%1").arg(kHistoryVersion).toUtf8().constData(), "criação");
        }
        exec("COMMIT", "fim da gravação");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void HistoryFile::configureForWriting() {
    // The ring's synced commit is the durable point: a record the history
    // loses with the power is copied again from the ring at the next start.
    // So a commit here is one write into the log, never a sync of the disk.
    Stmt s = prepare("PRAGMA journal_mode=WAL");
    check(sqlite3_step(s.get()), "abertura");
    const QByteArray mode(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    s.reset();
    if (mode != "wal")
        throw StorageError(
            QStringLiteral("O histórico de eventos %1 está em uso por outro programa.").arg(shown(path_)));
    exec("PRAGMA synchronous=NORMAL", "abertura");
    // The log is folded back into the file by the commit that fills it, on
    // the panel's one thread, with a sync of the disk: a quarter of the
    // engine's default keeps that one commit short.
    exec("PRAGMA wal_autocheckpoint=256", "abertura");
}

QString HistoryFile::setting(const char* name, const QString& fallback) const {
    Stmt s = prepare("SELECT valor FROM ajustes WHERE nome = ?1");
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return fallback;
    check(rc, "leitura");
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
}

void HistoryFile::setSetting(const char* name, const QString& value) {
    Stmt s = prepare("INSERT OR REPLACE INTO ajustes(nome, valor) VALUES(?1, ?2)");
    const QByteArray v = value.toUtf8();
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_text(s.get(), 2, v.constData(), int(v.size()), SQLITE_STATIC);
    check(sqlite3_step(s.get()), "gravação");
}

namespace {
int boundedSetting(const HistoryFile& f, const char* name, int fallback, int max) {
    bool ok = false;
    const int v = f.setting(name).toInt(&ok);
    return ok && v >= 1 && v <= max ? v : fallback;
}
}  // namespace

int HistoryFile::keepDays() const { return boundedSetting(*this, "dias", kDefaultKeepDays, kMaxKeepDays); }
int HistoryFile::maxMb() const { return boundedSetting(*this, "limite_mb", kDefaultMaxMb, kMaxMaxMb); }
// A changed setting is a new limit: reaching it is told again.
void HistoryFile::setKeepDays(int days) {
    setSetting("dias", QString::number(days));
    setSetting("limite_avisado", QStringLiteral("0"));
}
void HistoryFile::setMaxMb(int mb) {
    setSetting("limite_mb", QString::number(mb));
    setSetting("limite_avisado", QStringLiteral("0"));
}

bool HistoryFile::knowsLocal(const QString& local) {
    if (!localsRead_) {
        Stmt s = prepare("SELECT local FROM locais");
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            locals_.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                                             sqlite3_column_bytes(s.get(), 0)));
        check(rc, "leitura");
        localsRead_ = true;
    }
    return locals_.contains(local);
}

qint64 HistoryFile::usedBytes() const {
    const auto pragma = [this](const char* sql) {
        Stmt s = prepare(sql);
        check(sqlite3_step(s.get()), "leitura");
        return qint64(sqlite3_column_int64(s.get(), 0));
    };
    return (pragma("PRAGMA page_count") - pragma("PRAGMA freelist_count")) * pragma("PRAGMA page_size");
}

qint64 HistoryFile::eventCount() const {
    Stmt s = prepare("SELECT count(*) FROM eventos");
    check(sqlite3_step(s.get()), "leitura");
    return sqlite3_column_int64(s.get(), 0);
}

}  // namespace r2t6
