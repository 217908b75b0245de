// Poll ticks of connected positions: lamps and relay state from each status
// reply, the alarm, input-change records, the status request, and the ways a
// link is dropped (silence, a reset in the middle of a reply).

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include "eventlog/eventlog.h"
#include "storage/table.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

using namespace r2t6;
using namespace r2t6::test;

namespace {

std::array<bool, 4> bits(const QString& s) {
    std::array<bool, 4> b{};
    for (int n = 0; n < 4; ++n) b[n] = s[n] == QLatin1Char('1');
    return b;
}

const QByteArray kRequest = QByteArrayLiteral("<MTCPQLM900000000012345>");

// When each poll timer of the panel starts a tick: a timer's event passes
// this filter just before the tick runs.
class TickClock : public QObject {
public:
    explicit TickClock(LinkController& link) {
        clock.start();
        for (int p = 1; p <= kPositions; ++p) link.pollTimer(p).installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Timer) {
            const int p = watched->objectName().mid(5).toInt();  // Timer1 .. Timer15
            if (p >= 1 && p <= kPositions) starts[p] << double(clock.nsecsElapsed()) / 1e6;
        }
        return false;
    }
    QElapsedTimer clock;
    std::array<QList<double>, kPositions + 1> starts;
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

class TestPolling : public QObject {
    Q_OBJECT
private slots:
    void replyDrivesLampsRelaysAndRecords();
    void watchedInputsBeepWhileActive_data();
    void watchedInputsBeepWhileActive();
    void silentModuleDroppedAfter50Ticks();
    void lossLimitOnAClosedClientOnlyStopsTheTimer();
    void resetInTheMiddleOfAReply();
    void twoModulesRecordOnlyTheirOwnChanges();
    void failedStatusRequestGoesToTheErrorBox();
    void fifteenConnectedEachTickEveryInterval();
    void changesOfOneStepWrittenTogether();
};

void TestPolling::replyDrivesLampsRelaysAndRecords() {
    // The module reports another serial than the registered one: accepted,
    // stored for input records, and the request still carries the registered one.
    Simulator sim({QStringLiteral("0:12345:wrongserial")});
    QVERIFY(sim.command(QStringLiteral("inputs 0 1010")));
    QVERIFY(sim.command(QStringLiteral("relays 0 0100")));
    Rig rig({moduleAt(9, sim.port(0))}, Rig::Windowless);
    rig.connectQuiet(9);
    QListWidget* box = rig.panel().listBoxOf(9);
    box->setCurrentItem(rig.panel().item(9, Cell::Output, 1));
    rig.panel().showOutput(9, 3, true);  // a stale lamp the reply must put out

    rig.tick(9);
    QVERIFY(box->selectedItems().isEmpty());
    QCOMPARE(rig.st().Num_serie_ret[9], QStringLiteral("99999"));
    const std::array<bool, 4> inputs = bits(QStringLiteral("1010")), relays = bits(QStringLiteral("0100"));
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(rig.panel().lamp(9, Cell::Input, n), inputs[n - 1] ? Lamp::InputOn : Lamp::InputOff);
        QCOMPARE(rig.panel().textColor(9, Cell::Input, n), inputs[n - 1] ? cor::SteelBlue : cor::Silver);
        QCOMPARE(rig.st().Rele[n][9], relays[n - 1]);
        QCOMPARE(rig.panel().lamp(9, Cell::Output, n), relays[n - 1] ? Lamp::OutputOn : Lamp::OutputOff);
        QCOMPARE(rig.panel().textColor(9, Cell::Output, n), relays[n - 1] ? cor::SteelBlue : cor::Silver);
    }
    // The first reply records all four inputs.
    QCOMPARE(rig.descriptions(QStringLiteral("Entrada")),
             (QStringList{QStringLiteral("Casa: E1-ON"), QStringLiteral("Casa: E2-OFF"), QStringLiteral("Casa: E3-ON"),
                          QStringLiteral("Casa: E4-OFF")}));
    const QVariantMap first = rig.events(QStringLiteral("Entrada")).value(0);
    QCOMPARE(first.value(col::Ns_causador).toString(), QStringLiteral("99999"));
    QCOMPARE(first.value(col::Ip_causador).toString(), kHost);
    QVERIFY(sim.waitReceived(0, 1));
    QCOMPARE(sim.received(0).value(0), kRequest);

    // Unchanged inputs are not recorded again; a change is, once.
    rig.tick(9);
    QCOMPARE(rig.events(QStringLiteral("Entrada")).size(), 4);
    QVERIFY(sim.command(QStringLiteral("inputs 0 0010")));
    for (int t = 0; t < 20 && rig.panel().lamp(9, Cell::Input, 1) == Lamp::InputOn; ++t) rig.tick(9);
    rig.tick(9);
    QCOMPARE(rig.descriptions(QStringLiteral("Entrada")).mid(4), QStringList{QStringLiteral("Casa: E1-OFF")});
    QCOMPARE(rig.panel().lamp(9, Cell::Input, 1), Lamp::InputOff);
    QCOMPARE(rig.st().Tempo_desconectar[9], 0);
    QVERIFY(rig.messages.entries.empty());
}

void TestPolling::watchedInputsBeepWhileActive_data() {
    QTest::addColumn<QString>("enf");     // normally closed, inputs 1..4
    QTest::addColumn<QString>("esom");    // watched
    QTest::addColumn<QString>("module");  // what the module reports
    QTest::addColumn<QString>("shown");   // shown active
    QTest::addColumn<int>("beepsPerTick");
    QTest::newRow("NF input 1 reported open is active and beeps") << "1000"
                                                                  << "1000"
                                                                  << "0000"
                                                                  << "1000" << 1;
    QTest::newRow("NF input 1 reported closed is quiet") << "1000"
                                                         << "1000"
                                                         << "1000"
                                                         << "0000" << 0;
    QTest::newRow("two watched active inputs beep in one tick") << "1000"
                                                                << "1010"
                                                                << "0010"
                                                                << "1010" << 2;
    QTest::newRow("active inputs not watched stay silent") << "0000"
                                                           << "0000"
                                                           << "1111"
                                                           << "1111" << 0;
}

void TestPolling::watchedInputsBeepWhileActive() {
    QFETCH(QString, enf);
    QFETCH(QString, esom);
    QFETCH(QString, module);
    QFETCH(QString, shown);
    QFETCH(int, beepsPerTick);
    Simulator sim({QStringLiteral("0")});
    QVERIFY(sim.command(QStringLiteral("inputs 0 ") + module));
    test::ModuleRecord m = moduleAt(12, sim.port(0));
    m.enf = bits(enf);
    m.esom = bits(esom);
    Rig rig({m}, Rig::Windowless);
    rig.connectQuiet(12);

    // Level-driven: every tick with a reply beeps again, while the inputs are recorded once.
    for (int t = 1; t <= 3; ++t) {
        rig.tick(12);
        QCOMPARE(rig.tone->beeps, t * beepsPerTick);
    }
    QVERIFY(sim.waitReceived(0, 3));
    QCOMPARE(rig.events(QStringLiteral("Entrada")).size(), 4);
    for (int n = 1; n <= 4; ++n) {
        const bool on = shown[n - 1] == QLatin1Char('1');
        QCOMPARE(rig.st().Entrada[n], QStringLiteral("E%1-%2").arg(n).arg(on ? "ON" : "OFF"));
        QCOMPARE(rig.panel().lamp(12, Cell::Input, n), on ? Lamp::InputOn : Lamp::InputOff);
    }
}

void TestPolling::silentModuleDroppedAfter50Ticks() {
    Simulator sim({QStringLiteral("0:12345:silent")});
    Rig rig({moduleAt(3, sim.port(0))}, Rig::Windowless);
    rig.connectQuiet(3);
    for (int t = 1; t < 50; ++t) rig.link().pollTick(3);
    QVERIFY(rig.link().isConnected(3));
    QCOMPARE(rig.st().Tempo_desconectar[3], 49);
    QVERIFY(rig.messages.entries.empty());

    rig.link().pollTimer(3).start();
    rig.link().pollTick(3);
    QVERIFY(!rig.link().pollTimer(3).isActive());
    QVERIFY(!rig.link().isConnected(3));
    QCOMPARE(rig.st().Tempo_desconectar[3], 0);
    QCOMPARE(rig.cell(3), QStringLiteral("Casa\rDesconectado"));
    QCOMPARE(rig.messages.texts(), QStringList{QStringLiteral("Módulo Casa - Ip: 127.0.0.1 foi desconectado por falta "
                                                              "de comunicação! Verifique e conecte novamente.")});
    QCOMPARE(rig.events(tipoDesconexao()).size(), 1);
    QVERIFY(sim.received(0).isEmpty());  // a module that never spoke is never asked
}

void TestPolling::lossLimitOnAClosedClientOnlyStopsTheTimer() {
    Simulator sim({QStringLiteral("0:12345:silent")});
    Rig rig({moduleAt(14, sim.port(0))}, Rig::Windowless);
    rig.connectQuiet(14);
    rig.link().client(14).closeSocket();
    rig.link().pollTimer(14).start();
    for (int t = 1; t <= 50; ++t) rig.link().pollTick(14);
    QVERIFY(!rig.link().pollTimer(14).isActive());
    QCOMPARE(rig.cell(14), QStringLiteral("Casa\rConectado"));
    QVERIFY(rig.messages.entries.empty());
    QCOMPARE(rig.events(tipoDesconexao()).size(), 0);
}

void TestPolling::resetInTheMiddleOfAReply() {
    // The module sends the first 10 bytes of its reply and resets the connection.
    Simulator sim({QStringLiteral("0:12345:reset")});
    Rig rig({moduleAt(1, sim.port(0))}, Rig::Windowless);
    rig.link().connectClick(1);
    rig.link().pollTimer(1).stop();
    QVERIFY(waitForReply(rig.link().client(1), 10));
    rig.link().pollTimer(1).start();

    rig.link().pollTick(1);
    QCOMPARE(rig.messages.texts(), QStringList{test::texto::kResetByLocalModule});
    QVERIFY(!rig.link().pollTimer(1).isActive());
    QVERIFY(!rig.link().isConnected(1));
    QCOMPARE(rig.cell(1), QStringLiteral("Casa\rDesconectado"));
    QCOMPARE(rig.events(tipoDesconexao()).size(), 1);
    QCOMPARE(rig.events(QStringLiteral("Entrada")).size(), 0);
}

void TestPolling::twoModulesRecordOnlyTheirOwnChanges() {
    Simulator sim({QStringLiteral("0:11111"), QStringLiteral("0:22222")});
    QVERIFY(sim.command(QStringLiteral("inputs 0 1000")));
    test::ModuleRecord sala = moduleAt(1, sim.port(0), QStringLiteral("Sala"));
    sala.ns = QStringLiteral("11111");
    test::ModuleRecord loja = moduleAt(2, sim.port(1), QStringLiteral("Loja"));
    loja.ns = QStringLiteral("22222");
    Rig rig({sala, loja}, Rig::Windowless);
    rig.connectQuiet(1);
    rig.connectQuiet(2);
    for (int round = 0; round < 2; ++round) {
        rig.tick(1);
        rig.tick(2);
    }
    QCOMPARE(rig.events(QStringLiteral("Entrada")).size(), 8);

    QVERIFY(sim.command(QStringLiteral("inputs 1 1000")));
    for (int round = 0; round < 20 && rig.panel().lamp(2, Cell::Input, 1) == Lamp::InputOff; ++round) {
        rig.tick(1);
        rig.tick(2);
    }
    rig.tick(1);
    rig.tick(2);
    const QList<QVariantMap> inputs = rig.events(QStringLiteral("Entrada"));
    QCOMPARE(inputs.size(), 9);
    QCOMPARE(inputs.last().value(col::Descricao).toString(), QStringLiteral("Loja: E1-ON"));
    QCOMPARE(inputs.last().value(col::Ns_causador).toString(), QStringLiteral("22222"));
    QCOMPARE(rig.descriptions(QStringLiteral("Entrada")).filter(QStringLiteral("Sala: E1")),
             QStringList{QStringLiteral("Sala: E1-ON")});
    QVERIFY(sim.received(1).contains(QByteArray("<MTCPQLM900000000022222>")));
}

void TestPolling::failedStatusRequestGoesToTheErrorBox() {
    Simulator sim({QStringLiteral("0")});
    Rig rig({moduleAt(6, sim.port(0))}, Rig::Windowless);
    rig.connectQuiet(6);
    QVERIFY(waitForReply(rig.link().client(6)));  // the module's first reply is in
    FrozenSimulator frozen;
    QVERIFY(frozen.ok());
    QVERIFY(fillConnection(rig.link().client(6)));
    rig.link().pollTimer(6).start();

    rig.link().pollTick(6);
    // The reply was taken in; only the request could not go out.
    QCOMPARE(rig.events(QStringLiteral("Entrada")).size(), 4);
    QCOMPARE(rig.messages.entries.size(), size_t(1));
    QCOMPARE(rig.messages.entries[0].kind, MessageKind::Error);
    QVERIFY(!rig.messages.entries[0].text.isEmpty());
    // Nothing else was done about it: the loss rule will drop the link later.
    QVERIFY(rig.link().pollTimer(6).isActive());
    QCOMPARE(rig.cell(6), QStringLiteral("Casa\rConectado"));
    QCOMPARE(rig.events(tipoDesconexao()).size(), 0);
    rig.link().pollTimer(6).stop();
}

void TestPolling::fifteenConnectedEachTickEveryInterval() {
    QStringList specs;
    for (int p = 1; p <= kPositions; ++p) specs << QStringLiteral("0");
    Simulator sim(specs);
    QList<test::ModuleRecord> modules;
    for (int p = 1; p <= kPositions; ++p) modules << moduleAt(p, sim.port(p - 1));
    Rig rig(modules, Rig::Windowless);
    TickClock ticks(rig.link());

    // Connected one after the other across a whole interval, the timers
    // running meanwhile, as an operator connects them.
    std::array<double, kPositions + 1> connectedAt{};
    for (int p = 1; p <= kPositions; ++p) {
        connectedAt[p] = double(ticks.clock.nsecsElapsed()) / 1e6;
        rig.link().connectClick(p);
        QVERIFY2(rig.link().isConnected(p), qPrintable(rig.cell(p)));
        spin(20);
    }
    spin(3300);
    for (int p = 1; p <= kPositions; ++p) rig.link().pollTimer(p).stop();

    constexpr double kLate = 60;  // what a loaded machine may add to a tick's start
    const double step = ticks.starts[1].value(0);
    for (int p = 1; p <= kPositions; ++p) {
        const QList<double>& t = ticks.starts[p];
        const QString at = QStringLiteral("position %1").arg(p);
        QVERIFY2(t.size() >= 10, qPrintable(at));
        // The first tick within one interval of the connection.
        QVERIFY2(t[0] > connectedAt[p] && t[0] <= connectedAt[p] + kPollIntervalMs + kLate,
                 qPrintable(at + QStringLiteral(": first tick %1 ms after connecting").arg(t[0] - connectedAt[p])));
        // Every interval from then on, each position on its own timer.
        QList<double> periods;
        for (int i = 1; i < t.size(); ++i) periods << t[i] - t[i - 1];
        const double period = median(periods);
        QVERIFY2(std::abs(period - kPollIntervalMs) <= 3, qPrintable(at + QStringLiteral(": %1 ms").arg(period)));
        QVERIFY2(std::abs((t.last() - t[0]) / kPollIntervalMs - (t.size() - 1)) < 1, qPrintable(at));
        // On the same steps as position 1, however far apart they were connected.
        QList<double> offsets;
        for (double x : t) offsets << std::fmod(x - step + 10 * kPollIntervalMs, double(kPollIntervalMs));
        const double offset = median(offsets);
        QVERIFY2(std::min(offset, kPollIntervalMs - offset) <= 20,
                 qPrintable(at + QStringLiteral(": %1 ms off the steps").arg(offset)));
        // Asked and answered all along: nothing counted toward a drop.
        QVERIFY2(rig.link().isConnected(p), qPrintable(at));
        QVERIFY2(rig.st().Tempo_desconectar[p] < 3, qPrintable(at));
        QVERIFY2(sim.waitReceived(p - 1, int(t.size()) - 2), qPrintable(at));
    }
    QVERIFY(rig.messages.entries.empty());
}

// Fifteen modules whose input 1 goes on at once: the fifteen ticks of the step
// that reads the changes write their records to the file together, in one
// transaction, before any tick of the next step begins. One transaction a
// reply would take its locks and a sync of the disk fifteen times.
void TestPolling::changesOfOneStepWrittenTogether() {
    QStringList specs;
    for (int p = 1; p <= kPositions; ++p) specs << QStringLiteral("0");
    Simulator sim(specs);
    QList<test::ModuleRecord> modules;
    for (int p = 1; p <= kPositions; ++p) modules << moduleAt(p, sim.port(p - 1), QStringLiteral("L%1").arg(p));
    Rig rig(modules, Rig::Windowless);
    for (int p = 1; p <= kPositions; ++p) {
        rig.link().connectClick(p);
        QVERIFY2(rig.link().isConnected(p), qPrintable(rig.cell(p)));
    }
    // Every module's first reply: its four inputs recorded.
    QTRY_COMPARE_WITH_TIMEOUT(rig.events(QStringLiteral("Entrada")).size(), kItems * kPositions, 5000);

    int commits = 0;
    sqlite3* const db = rig.app->eventos().database().handle();
    sqlite3_commit_hook(
        db,
        [](void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &commits);
    // Records still waiting when the first tick of a step starts: left over
    // from the step before (the ticks of a step run together, 300 ms apart
    // from the next step's).
    struct LeftOver : QObject {
        EventLog* log = nullptr;
        QElapsedTimer sinceTick;
        int steps = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Timer) return false;
            if ((!sinceTick.isValid() || sinceTick.elapsed() > 100) && log->waiting() > 0) ++steps;
            sinceTick.start();
            return false;
        }
    } leftOver;
    leftOver.log = rig.app->eventLog();
    for (int p = 1; p <= kPositions; ++p) rig.link().pollTimer(p).installEventFilter(&leftOver);

    for (int i = 0; i < kPositions; ++i) QVERIFY(sim.command(QStringLiteral("inputs %1 1000").arg(i)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.events(QStringLiteral("Entrada")).size(), (kItems + 1) * kPositions, 5000);
    spin(700);  // two more steps: nothing else is written
    sqlite3_commit_hook(db, nullptr, nullptr);
    for (int p = 1; p <= kPositions; ++p) rig.link().pollTimer(p).stop();

    // The commands reach the modules one after the other, so a step may fall among them.
    QVERIFY2(commits >= 1 && commits <= 3, qPrintable(QString::number(commits)));
    QCOMPARE(leftOver.steps, 0);
    QStringList changes = rig.descriptions(QStringLiteral("Entrada")).mid(kItems * kPositions);
    changes.sort();
    QStringList expected;
    for (int p = 1; p <= kPositions; ++p) expected << QStringLiteral("L%1: E1-ON").arg(p);
    expected.sort();
    QCOMPARE(changes, expected);
    for (int p = 1; p <= kPositions; ++p) QCOMPARE(rig.panel().lamp(p, Cell::Input, 1), Lamp::InputOn);
    QVERIFY(rig.messages.entries.empty());
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
