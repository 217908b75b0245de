#pragma once
// One emulated relay module: a listening socket, its four inputs and relays,
// and the way it answers (its mode). Event-driven; runs on the simulator's
// single event loop together with every other module.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

class QTcpSocket;

namespace r2t6::sim {

// Full: the module accepts nothing and its listen queue is kept full, so a
// connect gets no answer at all (only at start; a running module cannot become full).
// Abort: each connection is reset as soon as it is accepted, before any byte.
enum class Mode { Normal, Silent, Garbage, Reset, Dribble, WrongSerial, Close, Storm, Full, Abort };
bool parseMode(const QString& text, Mode& mode);

// Writes one line to stdout and flushes it (the test driver reads line by line).
void say(const QByteArray& line);

// Splits the frames the panel sent off the front of `buffer`. Leading bytes
// that cannot start a frame are dropped. The 18-byte head is fixed, so the
// closing ">" is looked for only after it (a pulse code byte may be '>').
QList<QByteArray> takeFrames(QByteArray& buffer);

class Module : public QObject {
    Q_OBJECT
public:
    Module(int index, QString serial, Mode mode, bool replyToCommands, QObject* parent = nullptr);
    ~Module() override;
    bool listen(const QHostAddress& host, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    QString errorString() const { return server_.errorString(); }

    void setInputs(std::uint8_t bits) { inputs_ = bits & 0x0F; }
    void setRelays(std::uint8_t bits);
    void setMode(Mode mode) { mode_ = mode; }
    // A module switched off: the listener closes and every connection is
    // reset; listenAgain() opens the same port again.
    void stopListening();
    bool listenAgain();

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        QByteArray rx;
        QByteArray dribble;  // bytes still to be sent one at a time
        QTimer* dribbleTimer = nullptr;
        // Storm: inputs flipped on this connection. Kept per connection, so a
        // request still in flight from a closed one cannot cancel a flip.
        std::uint8_t stormFlip = 0;
    };

    void accept();
    void resetConnection(Client* c);  // a reset instead of a graceful end
    void receive(Client* c);
    void handle(Client* c, const QByteArray& frame);
    void reply(Client* c);
    void pulse(int relay, int code);
    void drop(Client* c);

    int index_;
    QString serial_;
    Mode mode_;
    bool replyToCommands_;
    std::uint8_t inputs_ = 0;
    std::uint8_t relays_ = 0;
    std::array<QTimer*, 4> pulseTimers_{};
    QTcpServer server_;
    QList<Client*> clients_;
    QList<QTcpSocket*> fillers_;  // the connections that keep a full module's queue full
    QHostAddress host_;
    quint16 port_ = 0;  // the port first listened on, kept across stopListening()
};

}  // namespace r2t6::sim
