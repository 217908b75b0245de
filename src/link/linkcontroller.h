#pragma once
// Connecting and disconnecting modules, the poll ticks, and Monta_Comando.
// One piece of code serves all fifteen positions: where the documented names
// come fifteen times, the position is the argument here. Conecta01Click ..
// Conecta15Click are connectClick(p); IdTCPClient1AConnected and its copies are
// connected(p), their Disconnected handlers disconnected(p); qlm (position 1)
// and Timer2Timer .. Timer15Timer are pollTick(p), run by pollTimer(p).
// User-interface thread only: connects, waits and reads block it by design.

#include "core/state.h"
#include "link/awake.h"
#include "link/frames.h"
#include "link/moduleclient.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace r2t6 {

class Table;
class PanelView;
class EventLog;
class ToneOutput;

constexpr int kPollIntervalMs = 300;
constexpr int kLossLimitTicks = 50;

// Shows the connection password dialog (Form_Senha_Conectar) modally and
// returns whether the typed text equals `expected` exactly.
class ConnectPasswordAsker {
public:
    virtual ~ConnectPasswordAsker() = default;
    virtual bool ask(const QString& expected) = 0;
};

class LinkController : public QObject {
    Q_OBJECT
public:
    LinkController(PainelState& state, Table& valores, PanelView& panel, EventLog& log, ToneOutput& tone,
                   ConnectPasswordAsker& asker, QObject* parent = nullptr);
    ~LinkController() override;

    ModuleClient& client(int p) { return *clients_[p]; }
    QTimer& pollTimer(int p) { return *timers_[p]; }

    // Conecta01Click .. Conecta15Click
    void connectClick(int p);
    // Loads the module record of position Grupo; sets Cad_encontrado.
    void SelecionaLocal();
    // qlm (position 1), Timer2Timer .. Timer15Timer
    void pollTick(int p);
    // Builds and sends the set-outputs command of position Grupo.
    void Monta_Comando();
    // Discard unread bytes, ordinary disconnect, clear input, close the socket.
    void closeSequence(int p);
    // The send procedure of output commands: discard unread input, send buffer
    // of 24 bytes, one write. Throws LinkError when the frame cannot go out.
    void sendProcedure(int p, const QByteArray& frame);
    // Whether position p is connected; a failing query counts as not connected.
    bool isConnected(int p) const;
    // A link the module reset keeps its socket open, but every query of it
    // fails. Wherever the panel finds one it is closed the way every link is
    // closed: the close sequence, its disconnection record, "Desconectado",
    // its poll timer stopped. Returns whether position p was such a link.
    bool closeIfReset(int p);
    // The close sequence of every open link, a reset one included; whether
    // there was one ("Todos os módulos foram desconectados").
    bool disconnectAll();
    // The panel's exit: every poll timer stopped, then every open link (a reset
    // one included) disconnected and recorded; its socket is closed whatever
    // happens to the record. Storage failures are added to `failures` when
    // given, else thrown.
    void disconnectForExit(QStringList* failures);
    // The panel is closing: no tick, click or answer starts anything from here
    // on. The controller stays usable for callers that still hold it.
    void stop();
    bool stopped() const { return stopped_; }
    // Whether the panel is on its way out, asked again once the connection
    // password dialog has returned.
    void setLeaving(std::function<bool()> leaving) { leaving_ = std::move(leaving); }

    // Runs after a record was loaded by SelecionaLocal (enables the configuration
    // tab's delete and save images).
    std::function<void()> onRecordLoaded;

private:
    void connected(int p);                       // IdTCPClient1AConnected, IdTCPClient02Connected, ...
    void disconnected(int p);                    // IdTCPClient1ADisconnected, IdTCPClient02Disconnected, ...
    void setState(int p, const QString& state);  // location + CR + state word on the connection cell
    void dropForSilence(int p);
    void showReply(int p, const StatusReply& reply);

    PainelState& st_;
    Table& valores_;
    PanelView& panel_;
    EventLog& log_;
    ToneOutput& tone_;
    ConnectPasswordAsker& asker_;
    std::array<std::unique_ptr<ModuleClient>, kPositions + 1> clients_;
    std::array<QTimer*, kPositions + 1> timers_{};
    QString senhaConecta_;  // Senha_conecta of the record SelecionaLocal made current
    StayAwake awake_;       // held while any position is connected
    bool stopped_ = false;
    std::function<bool()> leaving_;
};

}  // namespace r2t6
