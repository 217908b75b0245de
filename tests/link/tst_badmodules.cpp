// Fifteen modules at once, some of them misbehaving (silent, a garbage stream,
// a reset in the middle of a reply, a wrong serial, a connection closed right
// after it opened) while the others behave. The behaving ones must keep being
// polled with every input change recorded exactly once; the bad ones are
// dropped after exactly the ticks the loss rule allows, each with its message
// and one disconnection record; nothing else is disturbed.

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include <algorithm>

using namespace r2t6;
using namespace r2t6::test;

namespace {

enum class Kind { Normal, Silent, Garbage, Reset, WrongSerial, Close };

// Position -> how its module behaves. The bad ones are spread over both bands.
Kind kindOf(int p) {
    switch (p) {
        case 2:
            return Kind::Silent;
        case 5:
            return Kind::Garbage;
        case 7:
            return Kind::Reset;
        case 10:
            return Kind::WrongSerial;  // accepted like any other: the serial is never compared
        case 12:
            return Kind::Close;
        case 14:
            return Kind::Silent;
        default:
            return Kind::Normal;
    }
}

QString modeName(Kind k) {
    switch (k) {
        case Kind::Silent:
            return QStringLiteral("silent");
        case Kind::Garbage:
            return QStringLiteral("garbage");
        case Kind::Reset:
            return QStringLiteral("reset");
        case Kind::WrongSerial:
            return QStringLiteral("wrongserial");
        case Kind::Close:
            return QStringLiteral("close");
        default:
            return QStringLiteral("normal");
    }
}

bool behaves(int p) { return kindOf(p) == Kind::Normal || kindOf(p) == Kind::WrongSerial; }
QString localOf(int p) { return QStringLiteral("M%1").arg(p, 2, 10, QLatin1Char('0')); }
QString serialOf(int p) { return QString::number(20000 + p); }

// The simulator's bit text: character n is input n+1.
QString bitText(int bits) {
    QString s;
    for (int n = 0; n < 4; ++n) s += (bits >> n) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QString entrada(int p, int j, bool on) {
    return localOf(p) + QStringLiteral(": E%1-%2").arg(j).arg(on ? QLatin1String("ON") : QLatin1String("OFF"));
}

// The rounds at which the behaving modules change their inputs, and how.
struct Change {
    int round;
    int flip;  // bits toggled
};
const Change kChanges[] = {{4, 0b0001}, {16, 0b0110}, {28, 0b1000}, {40, 0b1111}};
constexpr int kRounds = 56;  // past the 51st tick that drops the garbage stream

}  // namespace

class TestBadModules : public QObject {
    Q_OBJECT
private slots:
    void behavingModulesSurviveTheBadOnes();
};

void TestBadModules::behavingModulesSurviveTheBadOnes() {
    QStringList specs;
    for (int p = 1; p <= kPositions; ++p) specs << QStringLiteral("0:%1:%2").arg(serialOf(p), modeName(kindOf(p)));
    Simulator sim(specs);
    std::array<int, kPositions + 1> inputs{};
    QList<test::ModuleRecord> records;
    for (int p = 1; p <= kPositions; ++p) {
        inputs[p] = p & 0xF;
        QVERIFY(sim.command(QStringLiteral("inputs %1 %2").arg(p - 1).arg(bitText(inputs[p]))));
        test::ModuleRecord m = moduleAt(p, sim.port(p - 1), localOf(p));
        m.ns = serialOf(p);
        records << m;
    }
    Rig rig(records, Rig::Windowless);

    // Every input state a behaving module reports, in order: its first reply
    // records all four inputs, each later change only the inputs that changed.
    std::array<QStringList, kPositions + 1> expected;
    for (int p = 1; p <= kPositions; ++p) {
        // Opened, though some modules break the link at once: the ticks find that out.
        rig.link().connectClick(p);
        QVERIFY2(rig.link().client(p).isOpen(), qPrintable(rig.cell(p)));
        rig.link().pollTimer(p).stop();  // the test alone drives the ticks
        if (behaves(p))
            for (int j = 1; j <= 4; ++j) expected[p] << entrada(p, j, (inputs[p] >> (j - 1)) & 1);
    }
    // The first bytes (replies, garbage, the reset) are there before the first tick.
    for (int p = 1; p <= kPositions; ++p) {
        if (behaves(p)) QVERIFY(waitForReply(rig.link().client(p)));
        if (kindOf(p) == Kind::Garbage || kindOf(p) == Kind::Reset) QVERIFY(waitForReply(rig.link().client(p), 1));
    }

    std::array<int, kPositions + 1> droppedAt{};
    for (int round = 1; round <= kRounds; ++round) {
        for (const Change& c : kChanges) {
            if (c.round != round) continue;
            for (int p = 1; p <= kPositions; ++p) {
                if (!behaves(p)) continue;
                const int next = inputs[p] ^ c.flip;
                for (int j = 1; j <= 4; ++j)
                    if ((c.flip >> (j - 1)) & 1) expected[p] << entrada(p, j, (next >> (j - 1)) & 1);
                inputs[p] = next;
                QVERIFY(sim.command(QStringLiteral("inputs %1 %2").arg(p - 1).arg(bitText(next))));
            }
        }
        for (int p = 1; p <= kPositions; ++p)
            if (behaves(p)) QVERIFY(waitForReply(rig.link().client(p)));
        for (int p = 1; p <= kPositions; ++p) {
            if (droppedAt[p]) continue;  // its timer would have stopped
            rig.link().pollTick(p);
            if (!rig.link().client(p).isOpen()) droppedAt[p] = round;
        }
    }

    // The bad ones: dropped on the tick the rules give, the wrong serial never.
    for (int p = 1; p <= kPositions; ++p) {
        int want = 0;
        switch (kindOf(p)) {
            case Kind::Silent:
            case Kind::Close:
                want = kLossLimitTicks;
                break;
            case Kind::Garbage:
                want = kLossLimitTicks + 1;
                break;  // its first tick had bytes
            case Kind::Reset:
                want = 1;
                break;
            default:
                break;
        }
        QVERIFY2(
            droppedAt[p] == want,
            qPrintable(
                QStringLiteral("%1 dropped at round %2, expected %3").arg(localOf(p)).arg(droppedAt[p]).arg(want)));
        QCOMPARE(rig.cell(p), localOf(p) + (want ? QStringLiteral("\rDesconectado") : QStringLiteral("\rConectado")));
    }

    QStringList messages = rig.messages.texts();
    QStringList wantMessages;
    for (int p = 1; p <= kPositions; ++p) {
        if (kindOf(p) == Kind::Reset)
            wantMessages << test::texto::kResetByLocalModule;
        else if (!behaves(p))
            wantMessages << QStringLiteral("Módulo ") + localOf(p) +
                                QStringLiteral(
                                    " - Ip: 127.0.0.1 foi desconectado por falta de comunicação! "
                                    "Verifique e conecte novamente.");
    }
    messages.sort();
    wantMessages.sort();
    QCOMPARE(messages, wantMessages);

    // One connection record each; one disconnection record per dropped module.
    QStringList conexoes = rig.descriptions(tipoConexao()), desconexoes = rig.descriptions(tipoDesconexao());
    QStringList wantConexoes, wantDesconexoes;
    for (int p = 1; p <= kPositions; ++p) {
        wantConexoes << QStringLiteral("Conectado a ") + localOf(p);
        if (!behaves(p)) wantDesconexoes << QStringLiteral("Desconectado de ") + localOf(p);
    }
    conexoes.sort();
    desconexoes.sort();
    QCOMPARE(conexoes, wantConexoes);
    QCOMPARE(desconexoes, wantDesconexoes);

    // Every reported change recorded exactly once, in order, under its own module.
    std::array<QStringList, kPositions + 1> got;
    for (const QVariantMap& r : rig.events(QStringLiteral("Entrada"))) {
        const QString d = r.value(col::Descricao).toString();
        const int p = d.mid(1, 2).toInt();
        QVERIFY2(p >= 1 && p <= kPositions, qPrintable(d));
        QCOMPARE(r.value(col::Ns_causador).toString(),
                 kindOf(p) == Kind::WrongSerial ? QStringLiteral("99999") : serialOf(p));
        got[p] << d;
    }
    for (int p = 1; p <= kPositions; ++p) {
        QCOMPARE(got[p], expected[p]);
        if (!behaves(p)) continue;
        // Still polled to the end: a request went out for nearly every round.
        QVERIFY2(sim.received(p - 1).size() >= kRounds - 10,
                 qPrintable(QStringLiteral("%1: %2 requests").arg(localOf(p)).arg(sim.received(p - 1).size())));
        QCOMPARE(rig.st().Tempo_desconectar[p], 0);
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(rig.panel().lamp(p, Cell::Input, n), (inputs[p] >> (n - 1)) & 1 ? Lamp::InputOn : Lamp::InputOff);
    }
    // The silent ones and the closed one were never asked anything.
    for (int p : {2, 12, 14}) QCOMPARE(sim.received(p - 1).size(), 0);
}

QTEST_MAIN(TestBadModules)
#include "tst_badmodules.moc"
