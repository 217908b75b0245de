#include "link/linkcontroller.h"

#include "core/dispatch.h"
#include "core/messages.h"
#include "eventlog/eventlog.h"
#include "link/panelview.h"
#include "link/replyreader.h"
#include "link/tone.h"
#include "storage/modulerecords.h"
#include "storage/recordrules.h"
#include "storage/table.h"

#include <QDeadlineTimer>

namespace r2t6 {

namespace {
constexpr int kSendBufferBytes = 24;

const QString kSemCadastro = QStringLiteral("Não existe módulo cadastrado nesta posição !");
const QString kFalhaComunicacao = QStringLiteral("O módulo desconectou por falha de comunicação !");

// Milliseconds (1..300) to the next whole multiple of the poll interval on the
// system's monotonic clock: the steps every position's ticks keep to.
int untilNextStep() {
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    return kPollIntervalMs - int(now % kPollIntervalMs);
}

// Input state texts [active][n], built once rather than on every tick.
const QString kEntradaTexts[2][kItems + 1] = {
    {{}, QStringLiteral("E1-OFF"), QStringLiteral("E2-OFF"), QStringLiteral("E3-OFF"), QStringLiteral("E4-OFF")},
    {{}, QStringLiteral("E1-ON"), QStringLiteral("E2-ON"), QStringLiteral("E3-ON"), QStringLiteral("E4-ON")},
};
}  // namespace

LinkController::LinkController(PainelState& state, Table& valores, PanelView& panel, EventLog& log, ToneOutput& tone,
                               ConnectPasswordAsker& asker, QObject* parent)
    : QObject(parent), st_(state), valores_(valores), panel_(panel), log_(log), tone_(tone), asker_(asker) {
    for (int p = 1; p <= kPositions; ++p) {
        auto c = std::make_unique<ModuleClient>();
        c->setPort(ModuleClient::kDefaultPort);
        c->setConnectTimeout(ModuleClient::kConnectTimeoutMs);
        c->setReadTimeout(ModuleClient::kReadTimeoutMs);
        c->onConnected = [this, p] { connected(p); };
        c->onDisconnected = [this, p] { disconnected(p); };
        clients_[p] = std::move(c);

        auto* t = new QTimer(this);
        t->setObjectName(pollTimerName(p));
        t->setInterval(kPollIntervalMs);
        // Coarse: Qt holds a coarse timer to whole 100 ms of the monotonic
        // clock, so timers that keep to the same steps run out together and
        // the fifteen ticks of a step share one wake-up of the process.
        t->setTimerType(Qt::CoarseTimer);
        // A box opened inside a tick would hold this position's polling while it
        // is open (Qt delivers no timer again while its earlier event runs):
        // the tick's boxes come up after it has returned.
        // The step's input records go to the file in one transaction after its last tick.
        connect(t, &QTimer::timeout, this, [this, p] {
            log_.setGathering(true);
            guardedPosting([this, p] { pollTick(p); });
            log_.setGathering(false);
        });
        timers_[p] = t;
    }
}

LinkController::~LinkController() {
    // The clients outlive nothing they could report to.
    for (int p = 1; p <= kPositions; ++p) {
        timers_[p]->stop();
        clients_[p]->onConnected = nullptr;
        clients_[p]->onDisconnected = nullptr;
    }
}

void LinkController::setState(int p, const QString& state) {
    panel_.setConnectionText(p, cellWithState(st_.Local_Selecionado[p], state));
}

bool LinkController::isConnected(int p) const {
    try {
        return clients_[p]->connected();
    } catch (const LinkError&) {
        return false;
    }
}

bool LinkController::closeIfReset(int p) {
    if (!isPosition(p) || !clients_[p]->isOpen() || isConnected(p)) return false;
    closeSequence(p);
    timers_[p]->stop();  // also when the notification could not run
    return true;
}

void LinkController::connectClick(int p) {
    if (stopped_ || !isPosition(p)) return;
    st_.Grupo = p;
    SelecionaLocal();
    if (!st_.Cad_encontrado) return;

    // Asked both to connect and to disconnect.
    if (!senhaConecta_.isEmpty()) {
        st_.Senha_conecta_ok = false;
        st_.Senha_conecta_ok = asker_.ask(senhaConecta_);
        // The panel may have begun closing while the dialog was open, or in the
        // same pass that answered it: nothing is started then.
        if (stopped_ || (leaving_ && leaving_())) return;
        if (!st_.Senha_conecta_ok) {
            setState(p, estado::SenhaIncorreta);
            return;
        }
    }

    // Looked at only now: the dialog's event loop may have changed the link.
    ModuleClient& c = client(p);
    try {
        if (c.connected()) {
            closeSequence(p);
            setState(p, estado::Desconectado);
            timers_[p]->stop();
        } else {
            try {
                c.connectToModule();
            } catch (const LinkError&) {
                setState(p, estado::FalhaConexao);
            }
        }
    } catch (const LinkError&) {
        c.closeSocket();
        setState(p, estado::Desconectado);
        // Stopped before the box: its event loop would otherwise keep ticking on a closed socket.
        timers_[p]->stop();
        ShowMsg(kFalhaComunicacao);
    }
}

void LinkController::SelecionaLocal() {
    st_.Cad_encontrado = false;
    const int p = st_.Grupo;
    if (!isPosition(p)) return;

    valores_.first();
    valores_.refresh();
    // A record whose position is not a number 1..15 can never be this one; it is
    // passed over as the panel's fills pass over it, rather than blocking every connect.
    forEachModuleRecord(valores_, [p](Table& t) { return positionFromText(t.asText(col::Posicao_tela)) != p; });
    if (valores_.eof()) {
        ShowMsg(kSemCadastro);
        return;
    }
    st_.Cad_encontrado = true;

    st_.Local_Selecionado[p] = valores_.asText(col::Local);
    st_.Num_serie_cad[p] = valores_.asText(col::Ns);
    const QString porta = valores_.asText(col::Porta);
    // Blanks around the number were always read past; the rest is the editor's rule.
    const int port = checkPort(porta.trimmed()).isEmpty() ? porta.trimmed().toInt() : 0;
    ModuleClient& c = client(p);
    // Cut to 16 bits, 70000 would be 4464: another device's port. A link
    // already open keeps its port, so the click can still close it.
    if (!port && !isConnected(p)) {
        st_.Cad_encontrado = false;
        ShowMsg(QStringLiteral("O módulo \"%1\" (posição %2) tem a porta \"%3\" gravada, que não é um número de 1 "
                               "a 65535. A conexão não foi feita; corrija a porta na aba CONFIGURAR.")
                    .arg(valores_.asText(col::Local), QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')), porta));
        return;
    }
    if (port) st_.Porta[p] = port;
    for (int n = 1; n <= kItems; ++n) st_.Enf[n][p] = valores_.asBool(col::inputNaNf(n));
    for (int n = 1; n <= kItems; ++n) st_.Esom[n][p] = valores_.asBool(col::inputSound(n));
    for (int n = 1; n <= kItems; ++n) st_.Bp[n][p] = valores_.asBool(col::outputPulse(n));
    for (int n = 1; n <= kItems; ++n) st_.Bp_tmp[n][p] = valores_.asInt(col::outputPulseTime(n));
    senhaConecta_ = valores_.asText(col::Senha_conecta);

    c.setHost(valores_.asText(col::Ip));
    if (port) c.setPort(quint16(port));

    panel_.setConnectionText(p, valores_.asText(col::Local));
    for (int n = 1; n <= kItems; ++n) panel_.setText(p, Cell::Input, n, valores_.asText(col::inputName(n)));
    for (int n = 1; n <= kItems; ++n) panel_.setText(p, Cell::Output, n, valores_.asText(col::outputName(n)));
    for (int n = 1; n <= kItems; ++n) panel_.setCheck(p, n, st_.Bp[n][p]);

    if (onRecordLoaded) onRecordLoaded();
}

void LinkController::connected(int p) {
    // The first tick comes at the next step, within one interval, to the
    // millisecond; that tick puts the timer on the interval (pollTick).
    timers_[p]->setTimerType(Qt::PreciseTimer);
    timers_[p]->start(untilNextStep());
    st_.Tempo_desconectar[p] = 0;
    awake_.linkOpened(p);
    setState(p, estado::Conectado);
    st_.Qual_Local = p;
    st_.Qual_IP = clients_[p]->host();
    log_.Registrar_LogConexao();
}

void LinkController::disconnected(int p) {
    timers_[p]->stop();
    awake_.linkClosed(p);
    setState(p, estado::Desconectado);
    st_.Qual_Local = p;
    st_.Qual_IP = clients_[p]->host();
    log_.Registrar_LogDesconexao();
}

void LinkController::closeSequence(int p) {
    ModuleClient& c = client(p);
    c.discardInput();
    c.disconnect();
    c.clearInput();
    c.closeSocket();
}

void LinkController::sendProcedure(int p, const QByteArray& frame) {
    ModuleClient& c = client(p);
    c.discardInput();
    c.setSendBufferSize(kSendBufferBytes);
    c.write(frame);
}

void LinkController::dropForSilence(int p) {
    ModuleClient& c = client(p);
    st_.Tempo_desconectar[p] = 0;
    timers_[p]->stop();
    // A socket that reports an error is still held open by the client: it is
    // closed and recorded like any other drop rather than left showing "Conectado".
    bool open = true;
    try {
        open = c.connected();
    } catch (const LinkError&) {
    }
    if (!open) return;
    closeSequence(p);
    setState(p, estado::Desconectado);
    PostMsg(MessageKind::Information,
            QStringLiteral("Módulo ") + st_.Local_Selecionado[p] + QStringLiteral(" - Ip: ") + c.host() +
                QStringLiteral(" foi desconectado por falta de comunicação! Verifique e conecte novamente."));
}

void LinkController::showReply(int p, const StatusReply& reply) {
    st_.Num_serie_ret[p] = reply.serial;
    panel_.clearSelection(p);
    st_.Evento.clear();
    for (int n = 1; n <= kItems; ++n) {
        // A normally-closed input is active when the module reports it open.
        const bool active = reply.input[n - 1] != st_.Enf[n][p];
        st_.Evento = QStringLiteral("Entrada");
        st_.Entrada[n] = kEntradaTexts[active ? 1 : 0][n];
        panel_.showInput(p, n, active);
        // Level-driven: every tick beeps while a watched input stays active.
        if (active && st_.Esom[n][p]) tone_.TocarSom();
    }
    st_.Qual_Local = p;
    st_.Qual_IP = clients_[p]->host();
    // A record the file refuses waits in the log; the lamps go on following the module.
    log_.Registrar_LogEntradas();
    for (int n = 1; n <= kItems; ++n) st_.Rele[n][p] = reply.relay[n - 1];
    for (int n = 1; n <= kItems; ++n) panel_.showOutput(p, n, st_.Rele[n][p]);
}

void LinkController::pollTick(int p) {
    if (stopped_ || !isPosition(p)) return;
    ModuleClient& c = client(p);
    // The first tick of a connection: every interval from this step on.
    if (timers_[p]->timerType() != Qt::CoarseTimer) {
        timers_[p]->setTimerType(Qt::CoarseTimer);
        timers_[p]->setInterval(kPollIntervalMs);
    }

    if (++st_.Tempo_desconectar[p] == kLossLimitTicks) {
        dropForSilence(p);
        return;
    }

    const ReplyAttempt attempt = readStatusReply(c, st_.Tempo_desconectar[p]);
    if (attempt.outcome == ReplyAttempt::NoReply) return;
    if (attempt.outcome == ReplyAttempt::ReadFailure) {
        timers_[p]->stop();
        PostMsg(MessageKind::Information,
                QStringLiteral("Conexão resetada pelo módulo ") + c.host() + QStringLiteral(" ! Conecte novamente."));
        c.disconnect();
        return;
    }

    showReply(p, attempt.reply);

    // Not handled here: the failure goes to the default error box and the loss
    // rule drops the link later.
    try {
        c.write(statusRequest(st_.Num_serie_cad[p]));
    } catch (const LinkError& e) {
        PostMsg(MessageKind::Error, e.text());
    }
}

void LinkController::Monta_Comando() {
    if (!isPosition(st_.Grupo)) return;  // nothing is sent for a position that does not exist
    const int p = st_.Grupo;
    std::array<bool, 4> relays{};
    for (int n = 1; n <= kItems; ++n) relays[n - 1] = st_.Rele[n][p];
    const QByteArray comando = outputCommand(st_.Funcao, st_.Valor, relays, st_.Num_serie_cad[p]);

    try {
        sendProcedure(p, comando);
    } catch (const LinkError&) {
        timers_[p]->stop();
        setState(p, estado::FalhaConexao);
        // When the link was still open its disconnected notification replaces the text.
        client(p).disconnect();
    }
}

bool LinkController::disconnectAll() {
    bool any = false;
    for (int p = 1; p <= kPositions; ++p) {
        // A link the module reset fails the "connected?" query, yet its socket is
        // open and its poll timer runs: it is closed and recorded all the same.
        if (!client(p).isOpen()) continue;
        any = true;
        closeSequence(p);
    }
    return any;
}

void LinkController::stop() {
    stopped_ = true;
    for (int p = 1; p <= kPositions; ++p) pollTimer(p).stop();
}

void LinkController::disconnectForExit(QStringList* failures) {
    for (int p = 1; p <= kPositions; ++p) pollTimer(p).stop();
    for (int p = 1; p <= kPositions; ++p) {
        ModuleClient& c = client(p);
        if (!c.isOpen()) continue;  // a reset link included, as when all are disconnected
        // The socket is closed whatever happens to the record.
        struct CloseSocket {
            ModuleClient& c;
            ~CloseSocket() {
                c.clearInput();
                c.closeSocket();
            }
        } closeSocket{c};
        try {
            if (!c.waitForNewBytes(0)) c.discardInput();
            c.disconnect();  // records the disconnection
        } catch (const LinkError&) {
            // A broken link ends here anyway; the socket is closed below.
        } catch (const StorageError& e) {
            if (!failures) throw;
            *failures << e.text();
        }
    }
}

}  // namespace r2t6
