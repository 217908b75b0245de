#include "link/moduleclient.h"

#include <QElapsedTimer>

#include <algorithm>

// Thread contract: a ModuleClient is used from the user-interface thread only.
// Its waits block that thread on purpose (the poll tick relies on it), and no
// other code touches the socket, so "new bytes" are exactly the bytes the
// system received since this client last looked.

namespace r2t6 {

namespace {

QString errorText(const net::Status& s, const QString& host) {
    switch (s.fault) {
        case net::Fault::Reset:
            return QStringLiteral("Conexão resetada pelo módulo");
        case net::Fault::Broken:
            return QStringLiteral("Conexão interrompida");
        case net::Fault::Refused:
            return QStringLiteral("Conexão recusada");
        case net::Fault::TimedOut:
            return QStringLiteral("Tempo de conexão esgotado");
        case net::Fault::LookupTimedOut:
            return QStringLiteral("Tempo esgotado ao procurar o endereço %1").arg(host);
        case net::Fault::NotFound:
            return QStringLiteral("Endereço não encontrado: %1 (%2)").arg(host, QString::fromStdString(s.text));
        case net::Fault::NotOpen:
            return QStringLiteral("Não conectado");
        default:
            return QString::fromStdString(s.text);
    }
}

// Milliseconds left of a budget, never negative.
int remaining(const QElapsedTimer& t, int budgetMs) { return std::max(0, budgetMs - int(t.elapsed())); }

}  // namespace

ModuleClient::~ModuleClient() { closeSocket(); }

void ModuleClient::connectToModule() {
    closeSocket();
    if (host_.isEmpty()) throw LinkError(QStringLiteral("Endereço do módulo não informado"));
    const net::Status opened = socket_.open(host_.toStdString(), port_, connectTimeoutMs_);
    if (!socket_.isOpen()) throw LinkError(errorText(opened, host_));
    // A module that reset the link as soon as it accepted it is still
    // connected; the reset shows at the first look at the connection.
    sockError_ = opened;
    socket_.setNoDelay(true);
    buffer_.clear();
    peerClosed_ = false;
    if (onConnected) onConnected();
}

bool ModuleClient::connected() const {
    if (!socket_.isOpen()) return false;
    // Reading the socket's error clears it in the system; keep it so every later query fails too.
    if (sockError_.ok()) sockError_ = socket_.takeError();
    if (!sockError_.ok()) throw LinkError(errorText(sockError_, host_));
    return true;
}

void ModuleClient::disconnect() {
    if (!socket_.isOpen()) return;
    closeSocket();
    if (onDisconnected) onDisconnected();
}

void ModuleClient::closeSocket() {
    socket_.close();
    buffer_.clear();
    peerClosed_ = false;
    sockError_ = {};
}

void ModuleClient::note(const net::Taken& t) {
    if (t.ended) peerClosed_ = true;
    if (!t.error.ok()) {
        sockError_ = t.error;
        peerClosed_ = true;  // nothing more will come
    }
}

int ModuleClient::takeNow() {
    int taken = 0;
    char chunk[512];
    for (;;) {
        const net::Taken t = socket_.readNow(chunk, sizeof chunk);
        buffer_.append(chunk, qsizetype(t.count));
        taken += int(t.count);
        note(t);
        if (t.count < sizeof chunk || peerClosed_) break;
    }
    return taken;
}

int ModuleClient::takeIn(int waitMs) {
    // Bytes that came before a reset are still there to be read after it.
    if (!socket_.isOpen() || peerClosed_) return 0;
    // A module answers long before the next tick: its reply is normally
    // there already, and one read takes it without a wait before it.
    int taken = takeNow();
    if (taken == 0 && !peerClosed_ && waitMs > 0 && socket_.waitReadable(waitMs)) taken = takeNow();
    return taken;
}

bool ModuleClient::waitForNewBytes(int ms) { return takeIn(ms) > 0; }

std::uint8_t ModuleClient::readByte() {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!buffer_.isEmpty()) {
            const auto b = std::uint8_t(buffer_.front());
            buffer_.remove(0, 1);
            return b;
        }
        if (!socket_.isOpen()) throw LinkError(QStringLiteral("Conexão fechada"));
        if (!sockError_.ok()) throw LinkError(errorText(sockError_, host_));
        if (peerClosed_) throw LinkError(QStringLiteral("Conexão fechada pelo módulo"));
        const int left = remaining(clock, readTimeoutMs_);
        if (left == 0) throw LinkError(QStringLiteral("Tempo de leitura esgotado"));
        takeIn(left);
    }
}

void ModuleClient::discardInput() {
    buffer_.clear();
    if (socket_.isOpen() && !peerClosed_) note(socket_.discardWaiting());
}

void ModuleClient::setSendBufferSize(int bytes) { socket_.setSendBufferSize(bytes); }

void ModuleClient::write(const QByteArray& bytes) {
    if (!socket_.isOpen()) throw LinkError(QStringLiteral("Não conectado"));
    if (!sockError_.ok()) throw LinkError(errorText(sockError_, host_));
    // A full send buffer is waited out for at most the read time-out, so the
    // frame can still leave in one send. The wait comes first, though a send
    // alone would save a call: the system would squeeze a small frame into a
    // buffer that a module which stopped reading has filled.
    if (!socket_.waitWritable(readTimeoutMs_)) throw LinkError(QStringLiteral("Tempo de escrita esgotado"));
    std::size_t sent = 0;
    const net::Status s = socket_.sendNow(bytes.constData(), std::size_t(bytes.size()), sent);
    if (!s.ok()) {
        sockError_ = s;
        throw LinkError(errorText(s, host_));
    }
    if (sent != std::size_t(bytes.size())) throw LinkError(QStringLiteral("Envio incompleto"));
}

}  // namespace r2t6
