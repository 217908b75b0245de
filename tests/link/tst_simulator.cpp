// The module simulator, driven as its own process through a real connection
// client: what it answers, what it logs, and what each fault mode does.

#include "link/frames.h"
#include "link/moduleclient.h"
#include "link/replyreader.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

using namespace r2t6;
using test::Simulator;

namespace {

// A module given as "0" alone answers with this serial, as repliesOnConnectAndToRequests checks.
const QString kSerial = QStringLiteral("12345");

// Connects synchronously to the simulator's port for module index; connectToModule throws
// LinkError instead of returning if nothing answers.
void connectTo(ModuleClient& c, const Simulator& sim, int index) {
    c.setHost(QStringLiteral("127.0.0.1"));
    c.setPort(sim.port(index));
    c.connectToModule();
}

// The next status reply, if one is decoded within ms.
std::optional<StatusReply> nextReply(ModuleClient& c, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    // The loss count is only a required argument here; nothing reads it.
    int loss = 0;
    // An attempt can end with NoReply after dropping one stray byte or finding nothing new, so
    // attempts repeat until the deadline rather than trusting the first.
    while (t.elapsed() < ms) {
        const ReplyAttempt a = readStatusReply(c, loss);
        if (a.outcome == ReplyAttempt::Decoded) return a.reply;
        // A read failure means the link is gone and no later attempt can decode a reply, so
        // waiting out the deadline would only slow the test.
        if (a.outcome == ReplyAttempt::ReadFailure) return std::nullopt;
    }
    return std::nullopt;
}

// Every byte that arrives within ms.
QByteArray collect(ModuleClient& c, int ms) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Each wait is bounded to about 10 ms, so the deadline is checked again soon; its result
        // is ignored because buffered() alone decides what is drained.
        c.waitForNewBytes(10);
        while (c.buffered() > 0) out += char(c.readByte());
    }
    return out;
}

std::optional<StatusReply> ask(ModuleClient& c, const QString& serial = kSerial) {
    // One status request, then up to 2000 ms for a decoded reply; empty if none came or the read
    // failed.
    c.write(statusRequest(serial));
    return nextReply(c);
}

// Asks until the reply satisfies `wanted` (commands on stdin and frames on the
// socket reach the simulator by different roads, so the order is not fixed).
template <typename P>
bool askUntil(ModuleClient& c, P wanted, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const auto r = ask(c);
        if (r && wanted(*r)) return true;
        // qWait lets the event loop run between attempts, and keeps a module that answers at once
        // from being asked in a tight loop.
        QTest::qWait(20);
    }
    return false;
}

using Bits = std::array<bool, 4>;

}  // namespace

class TstSimulator : public QObject {
    Q_OBJECT
private slots:
    void repliesOnConnectAndToRequests() {
        // The module answers on connect without being asked, so the first reply is read before any
        // request is sent.
        Simulator sim({QStringLiteral("0")});
        ModuleClient c;
        connectTo(c, sim, 0);
        const auto first = nextReply(c);
        QVERIFY(first);
        QCOMPARE(first->serial, kSerial);
        QCOMPARE(first->input, Bits{});
        QCOMPARE(first->relay, Bits{});
        QVERIFY(ask(c));
        // The log holds only frames the client sent; the reply sent on connect adds nothing to it.
        QVERIFY(sim.waitReceived(0, 1));
        QCOMPARE(sim.received(0), QList<QByteArray>{statusRequest(kSerial)});
    }

    void logsEveryFrameWhole_data() {
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::newRow("status request") << QList<QByteArray>{statusRequest(kSerial)};
        // Frames of different lengths in one write, so the log cannot split them by a fixed size.
        QTest::newRow("4- and 6-char serials")
            << QList<QByteArray>{statusRequest(QStringLiteral("1234")), pulseCommand(1, 3, QStringLiteral("123456"))};
        // A code byte equal to ">" inside the frame must not end it early; this row fails if the
        // log splits on that byte.
        QTest::newRow("pulse code equal to >") << QList<QByteArray>{pulseCommand(3, '>', kSerial)};
        QTest::newRow("pulse code 0 then set-outputs")
            << QList<QByteArray>{pulseCommand(4, 0, kSerial), outputCommand(QStringLiteral("10"), QStringLiteral("0"),
                                                                            {true, true, false, true}, kSerial)};
    }
    // Frames are written back to back in one write; the log still splits them.
    void logsEveryFrameWhole() {
        QFETCH(QList<QByteArray>, frames);
        Simulator sim({QStringLiteral("0")});
        ModuleClient c;
        connectTo(c, sim, 0);
        c.write(frames.join());
        QVERIFY(sim.waitReceived(0, int(frames.size())));
        // Gives any extra, wrongly split frame time to reach the log before the exact comparison.
        QTest::qWait(100);
        QCOMPARE(sim.received(0), frames);
    }

    void setOutputsCommandSwitchesRelays() {
        Simulator sim({QStringLiteral("0")});
        ModuleClient c;
        connectTo(c, sim, 0);
        QVERIFY(nextReply(c));
        c.write(outputCommand(QStringLiteral("10"), QStringLiteral("0"), {true, false, true, false}, kSerial));
        const auto r = nextReply(c);
        QVERIFY(r);
        QCOMPARE(r->relay, (Bits{true, false, true, false}));
        c.write(outputCommand(QStringLiteral("10"), QStringLiteral("0"), {false, false, false, true}, kSerial));
        // The module answers the set-outputs command itself, so the reply is read without a new
        // request.
        QCOMPARE(nextReply(c)->relay, (Bits{false, false, false, true}));
        QCOMPARE(ask(c)->relay, (Bits{false, false, false, true}));
    }

    void noReplyToCommandsWhenAskedNotTo() {
        Simulator sim({QStringLiteral("0")}, {QStringLiteral("--no-reply-to-commands")});
        ModuleClient c;
        connectTo(c, sim, 0);
        QVERIFY(nextReply(c));
        c.write(outputCommand(QStringLiteral("10"), QStringLiteral("0"), {false, true, false, false}, kSerial));
        QVERIFY(sim.waitReceived(0, 1));
        // The module logged the command but sent nothing within 300 ms, yet the relays below show
        // it still applied it.
        QVERIFY(collect(c, 300).isEmpty());
        QCOMPARE(ask(c)->relay, (Bits{false, true, false, false}));
    }

    void pulseOpensByItselfAfterCodeTimes80ms() {
        Simulator sim({QStringLiteral("0")});
        ModuleClient c;
        connectTo(c, sim, 0);
        QVERIFY(nextReply(c));
        QElapsedTimer t;
        // Relay 2 is the second entry of the relay array; code 10 at 80 ms a unit is the 800 ms in
        // the comment.
        c.write(pulseCommand(2, 10, kSerial));  // 800 ms
        t.start();
        QCOMPARE(nextReply(c)->relay, (Bits{false, true, false, false}));
        QVERIFY(askUntil(
            c, [](const StatusReply& r) { return r.relay == Bits{}; }, 8000));
        // Late by whatever a loaded machine adds, but far from ten times the unit.
        QVERIFY2(t.elapsed() >= 760 && t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    }

    void inputsAndRelaysCommands() {
        Simulator sim({QStringLiteral("0"), QStringLiteral("0:777")});
        ModuleClient c;
        connectTo(c, sim, 1);
        // Module 1 is given as "0:777" and replies with this serial.
        QCOMPARE(nextReply(c)->serial, QStringLiteral("77700"));
        // "1001" sets the first and last inputs, read left to right into the array.
        QVERIFY(sim.command(QStringLiteral("inputs 1 1001")));
        QVERIFY(askUntil(c, [](const StatusReply& r) { return r.input == Bits{true, false, false, true}; }));
        QVERIFY(sim.command(QStringLiteral("relays 1 0110")));
        QVERIFY(askUntil(c, [](const StatusReply& r) { return r.relay == Bits{false, true, true, false}; }));
        // Module 0 was not touched.
        ModuleClient other;
        connectTo(other, sim, 0);
        const auto r0 = nextReply(other);
        QCOMPARE(r0->input, Bits{});
        QCOMPARE(r0->relay, Bits{});
        // Only module 1's connection sent requests; module 0's client just read the reply it got
        // on connect, so its log stays empty.
        QVERIFY(sim.waitReceived(1, 2));
        QVERIFY(sim.received(0).isEmpty());
    }

    void reconnectsAreAnswered() {
        Simulator sim({QStringLiteral("0")});
        ModuleClient c;
        for (int i = 0; i < 3; ++i) {
            // The same client connects three times to the same port; each round logs one request,
            // and the log keeps all three.
            connectTo(c, sim, 0);
            QVERIFY(nextReply(c));
            QVERIFY(ask(c));
            c.disconnect();
        }
        QVERIFY(sim.waitReceived(0, 3));
    }

    void silentModeNeverSends() {
        Simulator sim({QStringLiteral("0:12345:silent")});
        ModuleClient c;
        connectTo(c, sim, 0);
        c.write(statusRequest(kSerial));
        QVERIFY(sim.waitReceived(0, 1));
        QVERIFY(collect(c, 300).isEmpty());
        // Silence alone does not end the link; the client still counts as connected.
        QVERIFY(c.connected());
    }

    void garbageModeNeverStartsAReply() {
        Simulator sim({QStringLiteral("0:12345:garbage")});
        ModuleClient c;
        connectTo(c, sim, 0);
        c.write(statusRequest(kSerial));
        const QByteArray got = collect(c, 400);
        // Twice a reply's length, none of it a "<", so readStatusReply would only ever drop bytes
        // and never decode.
        QCOMPARE(got.size(), 2 * kReplyLength);
        QVERIFY(!got.contains('<'));
    }

    void resetModeCutsTheReplyShort() {
        Simulator sim({QStringLiteral("0:12345:reset")});
        ModuleClient c;
        connectTo(c, sim, 0);
        // Waits for the ten bytes sent before the reset, so the attempt below finds a half reply
        // and then the reset.
        QVERIFY(test::waitForReply(c, 10));  // the part of the reply sent before the reset
        int loss = 5;
        const ReplyAttempt a = readStatusReply(c, loss);
        QCOMPARE(a.outcome, ReplyAttempt::ReadFailure);
        // A read failure still sets the loss count to 0, as in cutShortReplyFails.
        QCOMPARE(loss, 0);
        // The reset met by the read is remembered, so the query that follows throws too.
        QVERIFY_THROWS_EXCEPTION(LinkError, c.connected());
    }

    void dribbleModeSendsOneByteAtATime() {
        Simulator sim({QStringLiteral("0:12345:dribble")});
        ModuleClient c;
        connectTo(c, sim, 0);
        QElapsedTimer t;
        t.start();
        QVERIFY(c.waitForNewBytes(1000));
        // Fewer than four bytes arrived within the first wait, so the reply is not being sent at
        // once.
        QVERIFY2(c.buffered() < 4, qPrintable(QString::number(c.buffered())));
        // Each byte is waited for within the read time-out, so the reply still reads whole.
        std::array<std::uint8_t, kReplyLength> bytes{};
        for (auto& b : bytes) b = c.readByte();
        // The bound is 740 ms, far more than one burst could take, so the bytes really came spaced
        // out.
        QVERIFY2(t.elapsed() >= 20 * 40 - 60, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(bytes[0], '<');
        QCOMPARE(decodeReply(bytes).serial, kSerial);
    }

    void wrongSerialMode() {
        Simulator sim({QStringLiteral("0:12345:wrongserial")});
        ModuleClient c;
        connectTo(c, sim, 0);
        QCOMPARE(nextReply(c)->serial, QStringLiteral("99999"));
    }

    void closeModeEndsRightAway() {
        Simulator sim({QStringLiteral("0:12345:close")});
        ModuleClient c;
        // connectToModule succeeds here; only reading shows that the module has gone.
        connectTo(c, sim, 0);  // the system accepts before the simulator can close
        QTest::qWait(100);
        QVERIFY(!c.waitForNewBytes(50));
        // With the stream ended and nothing buffered, readByte has nothing to wait for and throws.
        QVERIFY_THROWS_EXCEPTION(LinkError, c.readByte());
    }

    void stormModeTogglesInputsEveryReply() {
        Simulator sim({QStringLiteral("0:12345:storm")});
        ModuleClient c;
        connectTo(c, sim, 0);
        const Bits first = nextReply(c)->input;
        // The starting state may be either all on or all off; only the alternation is checked.
        QVERIFY(first == (Bits{true, true, true, true}) || first == Bits{});
        Bits last = first;
        for (int i = 0; i < 4; ++i) {
            const Bits now = ask(c)->input;
            QCOMPARE(now[0], !last[0]);
            // All four inputs move together, and each reply flips them.
            QCOMPARE(now, (Bits{now[0], now[0], now[0], now[0]}));
            last = now;
        }
    }

    // A module switched off and on again: its link is reset, nothing answers
    // on its port while it is off, the same port answers once it is back.
    void listenerClosedAndOpenedAgain() {
        Simulator sim({QStringLiteral("0"), QStringLiteral("0")});
        ModuleClient c, other;
        connectTo(c, sim, 0);
        connectTo(other, sim, 1);
        QVERIFY(nextReply(c));
        QVERIFY(nextReply(other));
        QVERIFY(sim.command(QStringLiteral("listen 0 off")));
        // A reset may show up either as a throw from connected() or as connected() returning
        // false; both count.
        const auto reset = [&c] {
            try {
                return !c.connected();
            } catch (const LinkError&) {
                return true;
            }
        };
        // QTRY polls until the module's reset reaches this client or 2000 ms pass.
        QTRY_VERIFY_WITH_TIMEOUT(reset(), 2000);
        c.closeSocket();
        ModuleClient refused;
        refused.setHost(QStringLiteral("127.0.0.1"));
        refused.setPort(sim.port(0));
        // While module 0 is off, a connect to its port is refused.
        QVERIFY_THROWS_EXCEPTION(LinkError, refused.connectToModule());
        QVERIFY(ask(other));  // the other module goes on
        QVERIFY(sim.command(QStringLiteral("listen 0 on")));
        ModuleClient back;
        // Module 0 answers again on the same port number it had before it was switched off.
        connectTo(back, sim, 0);
        QVERIFY(nextReply(back));
        QVERIFY(ask(back));
    }

    void modeChangesWhileRunning() {
        Simulator sim({QStringLiteral("0")});
        ModuleClient c;
        connectTo(c, sim, 0);
        QVERIFY(nextReply(c));
        // Mode changes travel over stdin, so askUntil keeps asking until the change has reached
        // the module.
        QVERIFY(sim.command(QStringLiteral("mode 0 wrongserial")));
        QVERIFY(askUntil(c, [](const StatusReply& r) { return r.serial == QStringLiteral("99999"); }));
        QVERIFY(sim.command(QStringLiteral("mode 0 silent")));
        // There is no reply to wait on in silent mode, so a fixed pause lets the command take
        // effect before the request is sent.
        QTest::qWait(200);
        c.write(statusRequest(kSerial));
        QVERIFY(collect(c, 300).isEmpty());
        QVERIFY(sim.command(QStringLiteral("mode 0 normal")));
        QVERIFY(askUntil(c, [](const StatusReply& r) { return r.serial == kSerial; }));
    }
};

// QTest::qWait and QTRY_VERIFY_WITH_TIMEOUT need an application object for their event loop; this
// one has no GUI.
QTEST_GUILESS_MAIN(TstSimulator)
#include "tst_simulator.moc"
