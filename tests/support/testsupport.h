#pragma once
// Shared test fixtures: a provisioned data folder in a temp directory, module
// records written through the real table layer, and the module simulator run
// as its own process on 127.0.0.1.

#include "core/datafolder.h"
#include "core/messages.h"
#include "link/frames.h"
#include "link/moduleclient.h"
#include "link/tone.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

struct sqlite3;

namespace r2t6::test {

// Another program on the same database file: a second connection that runs
// `sql` when it opens (e.g. "BEGIN IMMEDIATE" to hold the write lock, or a read
// transaction that keeps the log from being folded back) and rolls back and
// closes when it goes.
class OtherConnection {
public:
    OtherConnection(const QString& path, const char* sql);
    ~OtherConnection();
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    bool ok() const { return ok_; }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};
inline const char* const kWriteLock = "BEGIN IMMEDIATE";

struct ModuleRecord {
    QString local = QStringLiteral("Casa");
    QString posicao = QStringLiteral("01");
    QString ip = QStringLiteral("127.0.0.1");
    QString porta = QStringLiteral("5000");
    QString ns = QStringLiteral("12345");
    QString senha;  // connection password, empty = none
    std::array<QString, 4> en{};
    std::array<bool, 4> enf{};
    std::array<bool, 4> esom{};
    std::array<QString, 4> btn{};
    std::array<bool, 4> btp{};
    std::array<int, 4> btt{1, 1, 1, 1};
};

// A module at position p (1..15) listening on port, with names for its
// inputs and outputs.
inline ModuleRecord moduleAt(int p, quint16 port, const QString& local = QStringLiteral("Casa")) {
    ModuleRecord m;
    m.local = local;
    m.posicao = QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
    m.porta = QString::number(port);
    m.en = {QStringLiteral("Porta"), QStringLiteral("Janela"), QStringLiteral("Sensor"), QStringLiteral("Botao")};
    m.btn = {QStringLiteral("Luz"), QStringLiteral("Portao"), QStringLiteral("Sirene"), QStringLiteral("Bomba")};
    return m;
}

// A provisioned data folder (database with settings row, lamp pictures).
class DataFolder {
public:
    explicit DataFolder(const QString& accessPassword = QStringLiteral("1234"));
    QString path() const;  // ends with '/'
    QString db() const { return databasePath(path()); }

    void addModule(const ModuleRecord& m);
    // Sets one column of the settings row (first row of Bd_Valores).
    void setSetting(const QString& column, const QVariant& value);
    QVariant setting(const QString& column) const;
    // Rows of a table, in table order, each as column -> value.
    QList<QVariantMap> rows(const QString& table) const;
    int rowCount(const QString& table) const;
    // Appends n event rows (Indice 0..n-1, Tipo_evento "T<i>").
    void addEvents(int n);
    // Runs one statement against the file with bound values (fixtures only).
    void exec(const QString& sql, const QVariantList& values = {});
    // PRAGMA integrity_check ("ok" when sound), opened read-write as the next
    // start would open it, so a journal left by a failed write is rolled back first.
    QString integrityCheck() const;

private:
    QTemporaryDir dir_;
};

// Runs painel-r2t6-sim (path from R2T6_SIM) with one --module per entry
// ("0" picks a free port; "0:12345:silent" sets serial and mode).
class Simulator {
public:
    explicit Simulator(const QStringList& moduleSpecs, const QStringList& extraArgs = {});
    ~Simulator();
    quint16 port(int index) const { return ports_.value(index); }
    // Sends one command (e.g. "inputs 0 1010") and waits for its "ok": what it
    // changes holds for every frame the simulator handles after it. Commands and
    // frames reach the simulator by different roads, so without the wait a
    // loaded machine could let a frame overtake the command.
    [[nodiscard]] bool command(const QString& line);
    // Frames the simulator received from the panel for module index, as raw bytes.
    QList<QByteArray> received(int index);
    // Waits until module index has received at least n frames (or timeout).
    bool waitReceived(int index, int n, int timeoutMs = 3000);
    // Waits for a new line of simulator output starting with prefix.
    bool waitLine(const QString& prefix, int timeoutMs = 3000);

private:
    void pump(int waitMs);
    QProcess proc_;
    QList<quint16> ports_;
    QMap<int, QList<QByteArray>> rx_;
    QStringList lines_;
    int lineCursor_ = 0;  // lines before it have answered a waitLine
    QByteArray partial_;
};

// Stands in for the speaker (this machine has no sound card): counts beeps.
class ToneCounter : public ToneOutput {
public:
    void TocarSom() override { ++beeps; }
    int beeps = 0;
};

// Acts on the next modal dialog as soon as it is open (dialogs run their own
// event loop, so the test has to answer from inside it). Typing text and
// pressing "Ok" is answerPassword(). These two need the widgets: they are in
// r2t6_testsupport only (modal.cpp), the rest here in r2t6_testsupport_core too.
void whenModalOpens(std::function<void(QWidget* dialog)> action, int timeoutMs = 5000);
void answerPassword(const QString& text, bool withEnter = false);

// Processes events for ms milliseconds.
void spin(int ms);

// Waits until `bytes` of the module's reply are at the panel's end of the
// connection (a whole status reply by default), for at most ms. A simulator
// held back by a loaded machine can take far longer than the few milliseconds
// it usually needs, so tests wait for the bytes rather than for a fixed time.
bool waitForReply(ModuleClient& c, int bytes = kReplyLength, int ms = 5000);

}  // namespace r2t6::test
