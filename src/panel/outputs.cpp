#include "panel/outputs.h"

#include "core/messages.h"
#include "eventlog/eventlog.h"
#include "link/frames.h"
#include "link/linkcontroller.h"
#include "link/panelview.h"

namespace r2t6 {

namespace {
constexpr int kLargestDurationCode = 50;  // 4,0 s

// Per position (index 1..15, SaidaA*Click .. SaidaP*Click): whether the message
// shown when the connected-query fails names the location.
constexpr OutputQuirks kOutputQuirks[kPositions + 1] = {
    {false},                                               // unused
    {false}, {false}, {false}, {false}, {false}, {false},  // A..F
    {true},  {true},  {true},  {true},  {true},            // G..L
    {false},                                               // M
    {true},  {true},  {true},                              // N..P
};
}  // namespace

OutputQuirks outputQuirks(int p) { return isPosition(p) ? kOutputQuirks[p] : OutputQuirks{false}; }

bool pulseThroughSendProcedure(int p, int n) { return p == 1 && n == 1; }

bool disconnectBeforeFailureText(int p, int n) { return p == 1 && (n == 1 || n == 2); }

OutputActuator::OutputActuator(PainelState& state, LinkController& link, PanelView& panel, EventLog& log)
    : st_(state), link_(link), panel_(panel), log_(log) {}

// SaidaA1Click .. SaidaP4Click: output n of position p.
void OutputActuator::outputClick(int p, int n) {
    if (!isPosition(p) || n < 1 || n > kItems) return;
    st_.Grupo = p;
    ModuleClient& c = link_.client(p);
    const QString local = st_.Local_Selecionado[p];

    bool open = false;
    try {
        open = c.connected();
    } catch (const LinkError&) {
        // A link the module reset: closed as every link is, with its record,
        // so no running timer is left on a closed socket.
        link_.closeIfReset(p);
        panel_.setConnectionText(p, cellWithState(local, estado::Desconectado));
        ShowMsg(outputQuirks(p).namedMessage
                    ? QStringLiteral("O módulo ") + local + QStringLiteral(" desconectou por falha de comunicação !")
                    : QStringLiteral("O módulo desconectou por falha de comunicação !"));
        return;
    }
    if (!open) {
        panel_.setConnectionText(p, cellWithState(local, estado::Desconectado));
        return;
    }

    st_.Funcao = QStringLiteral("10");
    st_.Saida = std::uint8_t(n);
    st_.Valor = QStringLiteral("0");
    st_.Ip_log = c.host();

    if (!st_.Bp[n][p]) {
        st_.Rele[n][p] = !st_.Rele[n][p];
        panel_.setTextColor(p, Cell::Output, n, st_.Rele[n][p] ? cor::Black : cor::Silver);
        link_.Monta_Comando();  // handles its own send failure
        log_.Registrar_log();   // recorded whatever became of the command
        return;
    }

    st_.Funcao = QStringLiteral("11");
    st_.Tempo = durationCode(st_.Bp_tmp[n][p]);
    // A code outside the byte's meaning (a stored time over 4,0 s or below 0)
    // would make the module pulse for an arbitrary time: nothing goes out.
    if (st_.Tempo > kLargestDurationCode || st_.Tempo < 0) return;
    st_.Valor = QString(QChar(char16_t(st_.Tempo)));
    const QByteArray frame = pulseCommand(n, std::uint8_t(st_.Tempo), st_.Num_serie_cad[p]);

    try {
        if (pulseThroughSendProcedure(p, n))
            link_.sendProcedure(p, frame);
        else
            c.write(frame);
    } catch (const LinkError&) {
        if (disconnectBeforeFailureText(p, n)) {
            c.disconnect();
            link_.pollTimer(p).stop();
            panel_.setConnectionText(p, cellWithState(local, estado::FalhaConexao));
        } else {
            link_.pollTimer(p).stop();
            panel_.setConnectionText(p, cellWithState(local, estado::FalhaConexao));
            c.disconnect();
        }
        return;
    }
    panel_.setTextColor(p, Cell::Output, n, cor::Black);
    panel_.setLamp(p, Cell::Output, n, Lamp::OutputOn);
    log_.Registrar_log();
}

}  // namespace r2t6
