// Reading status replies and the connection client's own promises, over real
// sockets on 127.0.0.1. The reader blocks the calling thread, so a peer that
// must act while it waits does so from a thread of its own.

#include "link/frames.h"
#include "link/moduleclient.h"
#include "link/replyreader.h"

#include <QElapsedTimer>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <thread>

using namespace r2t6;
using namespace std::chrono_literals;

namespace {

sockaddr_in loopback(quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The module's end of one connection: a plain listening socket on a free
// port, the accepted connection, and ways to send, reset or close it later.
class Peer {
public:
    explicit Peer(int backlog = 4) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, backlog);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Peer() {
        if (later_.joinable()) later_.join();
        if (conn_ >= 0) ::close(conn_);
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    int listener() const { return listener_; }

    void accept() { conn_ = ::accept(listener_, nullptr, nullptr); }
    void send(const QByteArray& b) { ::send(conn_, b.constData(), size_t(b.size()), MSG_NOSIGNAL); }
    void reset() {
        const linger hard{1, 0};
        ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        closeNow();
    }
    void closeNow() {
        ::close(conn_);
        conn_ = -1;
    }
    // Runs f after ms on a thread of the peer (the test thread is blocked reading).
    template <typename F>
    void later(int ms, F f) {
        later_ = std::thread([=, this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            f(*this);
        });
    }
    // Bytes the client sent, waiting up to ms for the first.
    QByteArray receive(int ms = 1000) {
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[256];
        const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
        return n > 0 ? QByteArray(buf, n) : QByteArray();
    }

private:
    int listener_ = -1;
    int conn_ = -1;
    quint16 port_ = 0;
    std::thread later_;
};

const QByteArray kReply = encodeReply(0b0101, 0b1000, QStringLiteral("54321"));

// A client connected to a fresh peer.
struct Link {
    Peer peer;
    ModuleClient client;
    Link() {
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(peer.port());
        client.connectToModule();
        peer.accept();
    }
};

enum class Ending { Reset, Close, Silence };

}  // namespace

Q_DECLARE_METATYPE(Ending)

class TstReplyReader : public QObject {
    Q_OBJECT
private slots:
    void splitReplyIsDecoded_data() {
        QTest::addColumn<int>("split");  // bytes sent at once; the rest 150 ms later
        QTest::newRow("whole") << kReplyLength;
        QTest::newRow("after <") << 1;
        QTest::newRow("mid") << 10;
        QTest::newRow("last byte late") << 20;
    }
    void splitReplyIsDecoded() {
        QFETCH(int, split);
        Link l;
        l.peer.send(kReply.left(split));
        const QByteArray rest = kReply.mid(split);
        if (!rest.isEmpty()) l.peer.later(150, [rest](Peer& p) { p.send(rest); });
        int loss = 7;
        const ReplyAttempt a = readStatusReply(l.client, loss);
        QCOMPARE(a.outcome, ReplyAttempt::Decoded);
        QCOMPARE(loss, 0);
        QCOMPARE(a.reply.serial, QStringLiteral("54321"));
        QCOMPARE(a.reply.input, (std::array<bool, 4>{true, false, true, false}));
        QCOMPARE(a.reply.relay, (std::array<bool, 4>{false, false, false, true}));
        QCOMPARE(l.client.buffered(), 0);
    }

    // Each attempt that sees new bytes drops exactly one leading byte that is
    // not "<"; the rest waits for the next attempt.
    void garbageCostsOneBytePerAttempt() {
        Link l;
        l.peer.send("ab" + kReply);
        int loss = 7;
        QCOMPARE(readStatusReply(l.client, loss).outcome, ReplyAttempt::NoReply);
        QCOMPARE(loss, 0);
        QCOMPARE(l.client.buffered(), kReplyLength + 1);

        l.peer.send("c");
        loss = 7;
        QCOMPARE(readStatusReply(l.client, loss).outcome, ReplyAttempt::NoReply);
        QCOMPARE(loss, 0);
        QCOMPARE(l.client.buffered(), kReplyLength + 1);

        l.peer.send("d");
        QCOMPARE(readStatusReply(l.client, loss).outcome, ReplyAttempt::Decoded);
        QCOMPARE(l.client.buffered(), 2);  // "cd" stays for later
    }

    // Bytes after a reply stay buffered while new bytes keep coming; an attempt
    // that finds nothing new throws away everything unread, a half reply included.
    void quietAttemptDiscardsUnreadBytes() {
        Link l;
        l.peer.send(kReply + kReply.left(12));
        int loss = 3;
        QCOMPARE(readStatusReply(l.client, loss).outcome, ReplyAttempt::Decoded);
        QCOMPARE(l.client.buffered(), 12);

        loss = 3;
        QCOMPARE(readStatusReply(l.client, loss).outcome, ReplyAttempt::NoReply);
        QCOMPARE(loss, 3);  // nothing came: the loss count is the poll tick's to raise
        QCOMPARE(l.client.buffered(), 0);

        // The rest of the half reply now starts with a byte that is not "<".
        l.peer.send(kReply.mid(12) + kReply);
        QCOMPARE(readStatusReply(l.client, loss).outcome, ReplyAttempt::NoReply);
        QCOMPARE(l.client.buffered(), kReplyLength - 12 - 1 + kReplyLength);
    }

    void cutShortReplyFails_data() {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("afterMs");  // when the peer ends it, the reader already waiting or not
        QTest::newRow("reset before reading") << Ending::Reset << 0;
        QTest::newRow("reset while reading") << Ending::Reset << 200;
        QTest::newRow("closed while reading") << Ending::Close << 200;
        QTest::newRow("silence") << Ending::Silence << 0;
    }
    void cutShortReplyFails() {
        QFETCH(Ending, ending);
        QFETCH(int, afterMs);
        Link l;
        l.client.setReadTimeout(ending == Ending::Silence ? 400 : ModuleClient::kReadTimeoutMs);
        l.peer.send(kReply.left(10));
        auto end = [ending](Peer& p) {
            if (ending == Ending::Reset) p.reset();
            if (ending == Ending::Close) p.closeNow();
        };
        if (afterMs == 0) {
            end(l.peer);
            std::this_thread::sleep_for(50ms);
        } else {
            l.peer.later(afterMs, end);
        }
        QElapsedTimer t;
        t.start();
        int loss = 9;
        const ReplyAttempt a = readStatusReply(l.client, loss);
        QCOMPARE(a.outcome, ReplyAttempt::ReadFailure);
        QVERIFY(!a.error.isEmpty());
        QCOMPARE(loss, 0);
        if (ending == Ending::Silence)
            QVERIFY2(t.elapsed() >= 400 && t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        else
            QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    }

    void connectToClosedPortFails() {
        quint16 port;
        {
            Peer gone;
            port = gone.port();
        }
        ModuleClient c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(port);
        int raised = 0;
        c.onConnected = [&] { ++raised; };
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(LinkError, c.connectToModule());
        QVERIFY(t.elapsed() < ModuleClient::kConnectTimeoutMs + 200);
        QCOMPARE(raised, 0);
        QVERIFY(!c.connected());
        QVERIFY_THROWS_EXCEPTION(LinkError, c.write(statusRequest(QStringLiteral("12345"))));
        QVERIFY_THROWS_EXCEPTION(LinkError, c.readByte());
    }

    // A listener whose accept queue is full drops further handshakes, so the
    // connect can only end by its own time-out.
    void connectGivesUpAtTimeout() {
        Peer full(0);
        std::vector<int> fillers;
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a = loopback(full.port());
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(fd);
        }
        std::this_thread::sleep_for(50ms);
        ModuleClient c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(full.port());
        c.setConnectTimeout(300);
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(LinkError, c.connectToModule());
        QVERIFY2(t.elapsed() >= 290 && t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!c.isOpen());
        for (int fd : fillers) ::close(fd);
    }

    void hostNameIsLookedUp() {
        Peer peer;
        ModuleClient c;
        c.setHost(QStringLiteral("localhost"));
        c.setPort(peer.port());
        c.connectToModule();
        QVERIFY(c.connected());
        // A record without a host cannot connect (and asks no name server).
        c.setHost(QString());
        QVERIFY_THROWS_EXCEPTION(LinkError, c.connectToModule());
        QVERIFY(!c.isOpen());
    }

    void writeSendsTheFrameAsIs() {
        Link l;
        const QByteArray frame = pulseCommand(2, 0, QStringLiteral("12345"));
        l.client.discardInput();
        l.client.setSendBufferSize(24);
        l.client.write(frame);
        QCOMPARE(l.peer.receive().toHex(), frame.toHex());
    }

    // A peer that ended gracefully still counts as connected (the poll tick's
    // silence rule deals with it); a reset makes every later query fail.
    void connectedAfterPeerEnds() {
        {
            Link l;
            l.peer.closeNow();
            std::this_thread::sleep_for(50ms);
            QVERIFY(!l.client.waitForNewBytes(20));
            QVERIFY(l.client.connected());
        }
        {
            Link l;
            l.peer.reset();
            std::this_thread::sleep_for(50ms);
            QVERIFY_THROWS_EXCEPTION(LinkError, l.client.connected());
            QVERIFY_THROWS_EXCEPTION(LinkError, l.client.connected());
            QVERIFY_THROWS_EXCEPTION(LinkError, l.client.write(statusRequest(QStringLiteral("12345"))));
        }
        {
            // The reset seen by a read, not by a query, is remembered as well.
            Link l;
            l.peer.reset();
            std::this_thread::sleep_for(50ms);
            QVERIFY(!l.client.waitForNewBytes(20));
            QVERIFY_THROWS_EXCEPTION(LinkError, l.client.write(statusRequest(QStringLiteral("12345"))));
            QVERIFY_THROWS_EXCEPTION(LinkError, l.client.connected());
        }
    }

    void discardDrainsWhatTheSystemHolds() {
        Link l;
        l.peer.send(kReply);
        std::this_thread::sleep_for(50ms);
        l.client.discardInput();
        QCOMPARE(l.client.buffered(), 0);
        QVERIFY(!l.client.waitForNewBytes(30));
        QCOMPARE(l.client.buffered(), 0);
    }

    void notificationsAreSynchronousAndSingle() {
        Peer peer;
        ModuleClient c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(peer.port());
        int up = 0, down = 0;
        bool openWhenRaised = false;
        c.onConnected = [&] {
            ++up;
            openWhenRaised = c.connected();
        };
        c.onDisconnected = [&] {
            ++down;
            QVERIFY(!c.connected());
        };
        c.connectToModule();
        QCOMPARE(up, 1);
        QVERIFY(openWhenRaised);
        c.disconnect();
        QCOMPARE(down, 1);
        c.disconnect();
        QCOMPARE(down, 1);

        c.connectToModule();
        QCOMPARE(up, 2);
        c.closeSocket();
        QVERIFY(!c.connected());
        c.disconnect();
        QCOMPARE(down, 1);
    }
};

QTEST_GUILESS_MAIN(TstReplyReader)
#include "tst_replyreader.moc"
