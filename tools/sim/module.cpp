/*
 * Implements the emulated module: mode names, the stdout protocol lines, frame splitting and each
 * Module's connection cycle. The server's accepted sockets become Client records held in clients_,
 * and each gets a status reply at once unless Abort resets it. Bytes read are split into frames,
 * each logged with say() and handled: a status request is answered, and an output command sets
 * relays_ or starts pulse timers, answering only when replyToCommands_ is set. A reply is built by
 * encodeReply from inputs_, relays_ and a serial, then shaped by the current mode. A Client is
 * freed by drop() or the destructor and must not be used once it leaves clients_.
 */
#include "module.h"

#include "link/frames.h"

#include <QTcpSocket>

#include <sys/socket.h>
#include <cstdio>

namespace r2t6::sim {

namespace {

constexpr int kHeadLength = 18;     // "<MTCPQLM" + 10-byte command field
constexpr int kMaxSerial = 32;      // longest serial looked for before a frame is given up
constexpr int kPulseUnitMs = 80;    // one unit of the pulse duration code
constexpr int kDribbleStepMs = 40;  // pause between the bytes of a dribbled reply
constexpr int kResetAfterBytes = 10;

const QByteArray kStatusField = QByteArrayLiteral("9000000000");
const QByteArray kOutputStart = QByteArrayLiteral("010");

}  // namespace

bool parseMode(const QString& text, Mode& mode) {
    static const QList<std::pair<QString, Mode>> names = {
        {QStringLiteral("normal"), Mode::Normal},   {QStringLiteral("silent"), Mode::Silent},
        {QStringLiteral("garbage"), Mode::Garbage}, {QStringLiteral("reset"), Mode::Reset},
        {QStringLiteral("dribble"), Mode::Dribble}, {QStringLiteral("wrongserial"), Mode::WrongSerial},
        {QStringLiteral("close"), Mode::Close},     {QStringLiteral("storm"), Mode::Storm},
        {QStringLiteral("full"), Mode::Full},       {QStringLiteral("abort"), Mode::Abort},
    };
    for (const auto& [name, m] : names)
        if (name == text) {
            mode = m;
            return true;
        }
    return false;
}

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QList<QByteArray> takeFrames(QByteArray& buffer) {
    QList<QByteArray> frames;
    for (;;) {
        // Bytes before the first "<" can never start a frame, so they are discarded. A buffer with
        // no "<" at all is emptied.
        const int start = buffer.indexOf('<');
        if (start < 0) {
            buffer.clear();
            break;
        }
        buffer.remove(0, start);
        // At least one byte past the fixed head is needed before a closing ">" can be looked for,
        // so a shorter buffer waits for more data.
        if (buffer.size() <= kHeadLength) break;
        const int end = buffer.indexOf('>', kHeadLength);
        if (end < 0) {
            // With no ">" yet, the frame is given up only once more than 50 bytes (18 + 32) are
            // buffered. At 50 or fewer it waits; at 51 the "<" is dropped and the scan restarts.
            if (buffer.size() > kHeadLength + kMaxSerial) {
                buffer.remove(0, 1);  // not a frame after all: look for the next "<"
                continue;
            }
            break;
        }
        // The frame keeps both delimiters, from "<" through ">".
        frames << buffer.left(end + 1);
        buffer.remove(0, end + 1);
    }
    return frames;
}

Module::Module(int index, QString serial, Mode mode, bool replyToCommands, QObject* parent)
    : QObject(parent), index_(index), serial_(std::move(serial)), mode_(mode), replyToCommands_(replyToCommands) {
    for (int n = 0; n < 4; ++n) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        // Each single-shot timer clears only its own relay bit; timer n ends a pulse on item n+1.
        connect(t, &QTimer::timeout, this, [this, n] { relays_ &= std::uint8_t(~(1u << n)); });
        pulseTimers_[n] = t;
    }
    connect(&server_, &QTcpServer::newConnection, this, &Module::accept);
}

bool Module::listen(const QHostAddress& host, quint16 port) {
    host_ = host;
    if (mode_ != Mode::Full) {
        if (!server_.listen(host, port)) return false;
        // The bound port is kept, so with PORT 0 listenAgain() reuses the port actually chosen
        // rather than 0.
        port_ = server_.serverPort();
        return true;
    }
    // The smallest queue, never taken from, filled by a few connections of
    // our own: the system then drops every further handshake.
    server_.setListenBacklogSize(0);
    if (!server_.listen(host, port)) return false;
    // Accepting is paused so the system queue is never drained. The four filler sockets then
    // connect to the server's own port to fill it.
    server_.pauseAccepting();
    for (int i = 0; i < 4; ++i) {
        auto* s = new QTcpSocket(this);
        s->connectToHost(host, server_.serverPort());
        fillers_ << s;
    }
    return true;
}

void Module::stopListening() {
    // resetConnection() removes the client through drop(), so this loop shrinks clients_ until it
    // is empty.
    server_.close();
    while (!clients_.isEmpty()) resetConnection(clients_.first());
}

bool Module::listenAgain() { return server_.isListening() || server_.listen(host_, port_); }

void Module::setRelays(std::uint8_t bits) {
    // Pending pulses are stopped first, so a later timeout cannot clear a bit just set.
    for (QTimer* t : pulseTimers_) t->stop();
    relays_ = bits & 0x0F;
}

Module::~Module() {
    // The server (a member) deletes its sockets after the client list is gone;
    // a socket still connected then reports its disconnection, which must not
    // reach this module any more.
    for (Client* c : std::as_const(clients_)) {
        // Cut before deleting, so a later disconnected signal never calls drop() with a freed
        // Client.
        QObject::disconnect(c->socket, nullptr, this, nullptr);
        delete c;
    }
    clients_.clear();
}

void Module::accept() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        if (mode_ == Mode::Close) {
            s->close();
            s->deleteLater();
            continue;
        }
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* c = new Client;
        c->socket = s;
        // The timer is a child of the socket and its lambda uses the socket as context, so both
        // end when the socket is deleted.
        c->dribbleTimer = new QTimer(s);
        c->dribbleTimer->setInterval(kDribbleStepMs);
        connect(c->dribbleTimer, &QTimer::timeout, s, [c] {
            if (c->dribble.isEmpty()) {
                c->dribbleTimer->stop();
                return;
            }
            c->socket->write(c->dribble.left(1));
            c->dribble.remove(0, 1);
        });
        connect(s, &QTcpSocket::readyRead, this, [this, c] { receive(c); });
        connect(s, &QTcpSocket::disconnected, this, [this, c] { drop(c); });
        clients_ << c;
        if (mode_ == Mode::Abort)
            resetConnection(c);
        else
            reply(c);
    }
}

void Module::resetConnection(Client* c) {
    // A linger time of zero makes the close send a reset.
    const linger hard{1, 0};  // close with a reset instead of a graceful end
    ::setsockopt(int(c->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    QTcpSocket* s = c->socket;
    // Signals are cut before abort(), so its disconnected signal does not reach drop() while the
    // client is being removed here.
    QObject::disconnect(s, nullptr, this, nullptr);
    s->abort();
    drop(c);
}

void Module::drop(Client* c) {
    // removeOne() failing means the client is already gone, so a second call does nothing.
    if (!clients_.removeOne(c)) return;
    c->socket->deleteLater();
    delete c;
}

void Module::receive(Client* c) {
    c->rx += c->socket->readAll();
    const QList<QByteArray> frames = takeFrames(c->rx);
    for (const QByteArray& f : frames) {
        say("rx " + QByteArray::number(index_) + ' ' + f.toHex());
        handle(c, f);
        if (!clients_.contains(c)) return;  // the reply reset the connection
    }
}

void Module::handle(Client* c, const QByteArray& frame) {
    // The 10-byte command field follows the 8-byte start. An output field is "010", a
    // two-character function, a pulse code byte at offset 5 and four 0/1 characters for items
    // 1..4.
    const QByteArray field = frame.mid(8, 10);
    if (field == kStatusField) {
        reply(c);
        return;
    }
    if (!field.startsWith(kOutputStart)) return;
    const QByteArray function = field.mid(3, 2);
    const QByteArray wanted = field.mid(6, 4);
    if (function == "10") {
        std::uint8_t bits = 0;
        for (int n = 0; n < 4; ++n)
            if (wanted[n] == '1') bits |= std::uint8_t(1u << n);
        setRelays(bits);
    } else if (function == "11") {
        // The code byte counts 80 ms units; a byte value of 5 pulses for 400 ms.
        const int code = std::uint8_t(field[5]);
        for (int n = 0; n < 4; ++n)
            if (wanted[n] == '1') pulse(n, code);
    } else {
        // Any other function is ignored without a reply.
        return;
    }
    if (replyToCommands_) reply(c);
}

void Module::pulse(int relay, int code) {
    relays_ |= std::uint8_t(1u << relay);
    // Restarting an active timer extends the pulse from now; a code of 0 ends it on the next event
    // loop pass.
    pulseTimers_[relay]->start(code * kPulseUnitMs);
}

void Module::reply(Client* c) {
    if (mode_ == Mode::Silent) return;
    // Each reply toggles the flip, so replies alternate: inputs 0b0011 are sent as 0b1100, then
    // 0b0011.
    if (mode_ == Mode::Storm) c->stormFlip ^= 0x0F;
    const QString serial = mode_ == Mode::WrongSerial ? QStringLiteral("99999") : serial_;
    QByteArray bytes = encodeReply(inputs_ ^ c->stormFlip, relays_, serial);
    switch (mode_) {
        case Mode::Garbage:
            // Same length, and not one "<" in it, so it can never be taken for a reply.
            bytes.replace('<', '#');
            bytes.replace(0, 1, "?");
            c->socket->write(bytes);
            break;
        case Mode::Reset: {
            // Only the first 10 bytes are flushed, then the connection is reset, so the peer sees
            // a cut-off reply.
            c->socket->write(bytes.left(kResetAfterBytes));
            c->socket->flush();
            resetConnection(c);
            break;
        }
        case Mode::Dribble:
            // A reply queued while another is still dribbling is sent after it, one byte per 40 ms
            // tick.
            c->dribble += bytes;
            if (!c->dribbleTimer->isActive()) c->dribbleTimer->start();
            break;
        default:
            c->socket->write(bytes);
    }
}

}  // namespace r2t6::sim
