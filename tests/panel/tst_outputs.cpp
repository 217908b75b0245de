// Clicks on output cells: switch outputs send the state of all four relays,
// pulse outputs send one pulse command; what is recorded and shown, and what
// happens when the link is gone or breaks.

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include "panel/outputs.h"
#include "support/operatorinput.h"

#include <climits>

using namespace r2t6;
using namespace r2t6::test;

namespace {

const QString kSaida = QStringLiteral("Saída");

// Output commands among the frames a module received (status requests left out).
QList<QByteArray> outputCommands(Simulator& sim, int index) {
    QList<QByteArray> out;
    for (const QByteArray& f : sim.received(index))
        if (f.startsWith("<MTCPQLM010")) out << f;
    return out;
}

QByteArray pulseFrame(int code, const char* mask) {
    QByteArray f("<MTCPQLM01011");
    f.append(char(code));
    return f + mask + "12345>";
}

}  // namespace

class TestOutputs : public QObject {
    Q_OBJECT
private slots:
    void switchClicksSendAllFourRelays();
    void pulse_data();
    void pulse();
    void sendFailure_data();
    void sendFailure();
    void connectedQueryFailure_data();
    void connectedQueryFailure();
    void clickOnDisconnectedPosition();
    void montaComandoIgnoresUnknownPosition_data();
    void montaComandoIgnoresUnknownPosition();
    void operatorClicksOutputCells();
    void pressInAGapIsNoClick_data();
    void pressInAGapIsNoClick();
};

void TestOutputs::switchClicksSendAllFourRelays() {
    Simulator sim({QStringLiteral("0")});
    QVERIFY(sim.command(QStringLiteral("relays 0 1001")));
    Rig rig({moduleAt(13, sim.port(0))});
    rig.connectQuiet(13);
    // The reply to the connect may take a few ticks to arrive on a loaded machine.
    for (int t = 0; t < 20 && !rig.st().Rele[1][13]; ++t) rig.tick(13);
    QVERIFY(rig.st().Rele[1][13] && !rig.st().Rele[2][13]);

    rig.w->outputs().outputClick(13, 2);
    QCOMPARE(rig.st().Grupo, 13);
    QCOMPARE(rig.st().Saida, 2);
    QCOMPARE(rig.st().Funcao, QStringLiteral("10"));
    QCOMPARE(rig.st().Ip_log, kHost);
    QVERIFY(rig.st().Rele[2][13]);
    QCOMPARE(rig.panel().textColor(13, Cell::Output, 2), cor::Black);
    QVERIFY(sim.waitReceived(0, 2));
    QCOMPARE(outputCommands(sim, 0), QList<QByteArray>{"<MTCPQLM0101001101"
                                                       "12345>"});

    // The module carried it out: its next reply says so, then the second click switches off.
    for (int t = 0; t < 20 && rig.panel().lamp(13, Cell::Output, 2) != Lamp::OutputOn; ++t) rig.tick(13);
    QCOMPARE(rig.panel().lamp(13, Cell::Output, 2), Lamp::OutputOn);
    rig.w->outputs().outputClick(13, 2);
    QVERIFY(!rig.st().Rele[2][13]);
    QCOMPARE(rig.panel().textColor(13, Cell::Output, 2), cor::Silver);
    for (int t = 0; t < 100 && outputCommands(sim, 0).size() < 2; ++t) spin(20);
    QCOMPARE(outputCommands(sim, 0), (QList<QByteArray>{"<MTCPQLM0101001101"
                                                        "12345>",
                                                        "<MTCPQLM0101001001"
                                                        "12345>"}));

    const QList<QVariantMap> saidas = rig.events(kSaida);
    QCOMPARE(rig.descriptions(kSaida),
             (QStringList{QStringLiteral("Casa: S2 ligada"), QStringLiteral("Casa: S2 desligada")}));
    QCOMPARE(saidas[0].value(col::Ip_causador).toString(), kHost);
    QCOMPARE(saidas[0].value(col::Ns_causador).toString(), QStringLiteral("12345"));
    QVERIFY(rig.messages.entries.empty());
}

void TestOutputs::pulse_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("tenths");
    QTest::addColumn<int>("code");  // -1: nothing goes out
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<bool>("discardsUnread");  // written through the send procedure
    QTest::newRow("SaidaA1, 4,0 s is code 50") << 1 << 1 << 40 << 50 << QByteArray("1000") << true;
    QTest::newRow("SaidaE2, 4,1 s is not sent") << 5 << 2 << 41 << -1 << QByteArray() << false;
    QTest::newRow("SaidaE3, 0 s is the byte 0x00") << 5 << 3 << 0 << 0 << QByteArray("0010") << false;
    QTest::newRow("SaidaJ4, 1,0 s is code 12") << 10 << 4 << 10 << 12 << QByteArray("0001") << false;
    QTest::newRow("SaidaP1, 0,4 s is code 5") << 15 << 1 << 4 << 5 << QByteArray("1000") << false;
    QTest::newRow("SaidaA2, 0,2 s is code 2") << 1 << 2 << 2 << 2 << QByteArray("0100") << false;
    QTest::newRow("SaidaB1, -0,1 s is not sent") << 2 << 1 << -1 << -1 << QByteArray() << false;
    // Stored times no editor produces: whatever their code would come to in
    // 32-bit arithmetic (858993459 × 5 wraps to -1, i.e. code 0), nothing goes out.
    const QList<std::pair<const char*, int>> absurd = {
        {"INT_MAX", INT_MAX},       {"INT_MIN", INT_MIN},         {"429496729", 429496729}, {"429496730", 429496730},
        {"-429496730", -429496730}, {"858993459", 858993459},     {"858993460", 858993460}, {"-858993459", -858993459},
        {"1717986919", 1717986919}, {"-1717986918", -1717986918},
    };
    for (const auto& [name, tenths] : absurd)
        QTest::addRow("SaidaC2, %s tenths are not sent", name) << 3 << 2 << tenths << -1 << QByteArray() << false;
}

void TestOutputs::pulse() {
    QFETCH(int, p);
    QFETCH(int, n);
    QFETCH(int, tenths);
    QFETCH(int, code);
    QFETCH(QByteArray, mask);
    QFETCH(bool, discardsUnread);
    // The module does not answer commands, so what stays unread after the click shows.
    Simulator sim({QStringLiteral("0")}, {QStringLiteral("--no-reply-to-commands")});
    test::ModuleRecord m = moduleAt(p, sim.port(0));
    m.btp[n - 1] = true;
    m.btt[n - 1] = tenths;
    Rig rig({m});
    rig.connectQuiet(p);
    QVERIFY(waitForReply(rig.link().client(p)));  // the module's first reply waits unread
    const QRgb colourBefore = rig.panel().textColor(p, Cell::Output, n);

    rig.w->outputs().outputClick(p, n);
    if (code < 0) {
        spin(200);
        QVERIFY(sim.received(0).isEmpty());
        QCOMPARE(rig.eventCount(), 1);  // the connection only
        QCOMPARE(rig.panel().textColor(p, Cell::Output, n), colourBefore);
        QCOMPARE(rig.panel().lamp(p, Cell::Output, n), Lamp::OutputOff);
        QVERIFY(rig.messages.entries.empty());
        return;
    }
    QVERIFY(sim.waitReceived(0, 1));
    QCOMPARE(sim.received(0), QList<QByteArray>{pulseFrame(code, mask.constData())});
    QCOMPARE(rig.st().Funcao, QStringLiteral("11"));
    QCOMPARE(rig.st().Tempo, code);
    QVERIFY(!rig.st().Rele[n][p]);  // a pulse does not change the believed state
    QCOMPARE(rig.panel().textColor(p, Cell::Output, n), cor::Black);
    QCOMPARE(rig.panel().lamp(p, Cell::Output, n), Lamp::OutputOn);
    QCOMPARE(rig.descriptions(kSaida), QStringList{QStringLiteral("Casa: S%1 pulsada").arg(n)});

    // Only SaidaA1 throws away the unread reply before writing; nothing else comes.
    rig.link().pollTick(p);
    QCOMPARE(rig.events(QStringLiteral("Entrada")).size(), discardsUnread ? 0 : 4);
}

void TestOutputs::sendFailure_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("pulse");
    QTest::addColumn<QString>("state");  // what the connection cell is left with
    const QString falha = QStringLiteral("Falha de conexão!"), desconectado = QStringLiteral("Desconectado");
    QTest::newRow("SaidaA1 pulse disconnects first") << 1 << 1 << true << falha;
    QTest::newRow("SaidaA2 pulse disconnects first") << 1 << 2 << true << falha;
    QTest::newRow("SaidaA3 pulse") << 1 << 3 << true << desconectado;
    QTest::newRow("SaidaG1 pulse") << 7 << 1 << true << desconectado;
    QTest::newRow("SaidaM4 pulse") << 12 << 4 << true << desconectado;
    QTest::newRow("SaidaA1 switch") << 1 << 1 << false << desconectado;
    QTest::newRow("SaidaC3 switch") << 3 << 3 << false << desconectado;
}

void TestOutputs::sendFailure() {
    QFETCH(int, p);
    QFETCH(int, n);
    QFETCH(bool, pulse);
    QFETCH(QString, state);
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(p, sim.port(0));
    m.btp[n - 1] = pulse;
    Rig rig({m});
    rig.connectQuiet(p);
    // A module that stops reading: the command cannot go out in time.
    FrozenSimulator frozen;
    QVERIFY(frozen.ok());
    QVERIFY(fillConnection(rig.link().client(p)));
    rig.link().pollTimer(p).start();

    rig.w->outputs().outputClick(p, n);
    QCOMPARE(rig.cell(p), QStringLiteral("Casa\r") + state);
    QVERIFY(!rig.link().pollTimer(p).isActive());
    QVERIFY(!rig.link().isConnected(p));
    QCOMPARE(rig.events(tipoDesconexao()).size(), 1);
    QVERIFY(rig.messages.entries.empty());
    if (pulse) {
        QCOMPARE(rig.events(kSaida).size(), 0);
    } else {
        // Recorded anyway, and the click's state stays on screen.
        QCOMPARE(rig.descriptions(kSaida), QStringList{QStringLiteral("Casa: S%1 ligada").arg(n)});
        QVERIFY(rig.st().Rele[n][p]);
        QCOMPARE(rig.panel().textColor(p, Cell::Output, n), cor::Black);
    }
}

void TestOutputs::connectedQueryFailure_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("message");
    const QString shortForm = test::texto::kCommFailure;
    const QString named = QStringLiteral("O módulo Lab desconectou por falha de comunicação !");
    for (int p = 1; p <= kPositions; ++p) {
        const bool withName = (p >= 7 && p <= 11) || p >= 13;
        QTest::newRow(qPrintable(outputCellName(p, 1))) << p << (withName ? named : shortForm);
    }
}

void TestOutputs::connectedQueryFailure() {
    QFETCH(int, p);
    QFETCH(QString, message);
    QCOMPARE(outputQuirks(p).namedMessage, message.contains(QStringLiteral("Lab")));
    // The module resets the connection as soon as it opens.
    Simulator sim({QStringLiteral("0:12345:reset")});
    Rig rig({moduleAt(p, sim.port(0), QStringLiteral("Lab"))});
    rig.link().connectClick(p);
    QCOMPARE(rig.cell(p), QStringLiteral("Lab\rConectado"));
    rig.link().pollTimer(p).stop();
    // The reset is in (a failed query keeps failing, so looking does not spoil it).
    QVERIFY(QTest::qWaitFor([&] { return !rig.link().isConnected(p); }, 5000));
    rig.link().pollTimer(p).start();

    rig.w->outputs().outputClick(p, 1);
    QCOMPARE(rig.messages.texts(), QStringList{message});
    QCOMPARE(rig.cell(p), QStringLiteral("Lab\rDesconectado"));
    QVERIFY(!rig.link().isConnected(p));
    QVERIFY(!rig.link().client(p).isOpen());
    // Closed as every link is: its record, and no timer left polling a closed socket.
    QVERIFY(!rig.link().pollTimer(p).isActive());
    QCOMPARE(rig.descriptions(tipoDesconexao()), QStringList{QStringLiteral("Desconectado de Lab")});
    QCOMPARE(rig.events(kSaida).size(), 0);
}

void TestOutputs::clickOnDisconnectedPosition() {
    test::ModuleRecord m = moduleAt(2, 5000);
    m.btp = {true, false, false, false};
    Rig rig({m});
    for (int n = 1; n <= 2; ++n) {
        const QRgb colour = rig.panel().textColor(2, Cell::Output, n);
        rig.w->outputs().outputClick(2, n);
        QCOMPARE(rig.cell(2), QStringLiteral("Casa\rDesconectado"));
        QCOMPARE(rig.panel().textColor(2, Cell::Output, n), colour);
        QVERIFY(!rig.st().Rele[n][2]);
    }
    QCOMPARE(rig.st().Grupo, 2);
    QCOMPARE(rig.eventCount(), 0);
    QVERIFY(rig.messages.entries.empty());
}

void TestOutputs::montaComandoIgnoresUnknownPosition_data() {
    QTest::addColumn<int>("grupo");
    QTest::newRow("0") << 0;
    QTest::newRow("16") << 16;
    QTest::newRow("41, past every slot") << 41;
}

void TestOutputs::montaComandoIgnoresUnknownPosition() {
    QFETCH(int, grupo);
    Simulator sim({QStringLiteral("0")}, {QStringLiteral("--no-reply-to-commands")});
    Rig rig({moduleAt(1, sim.port(0))});
    rig.connectQuiet(1);
    rig.st().Grupo = grupo;
    rig.st().Funcao = QStringLiteral("10");
    rig.st().Valor = QStringLiteral("0");
    rig.link().Monta_Comando();
    spin(150);
    QVERIFY(sim.received(0).isEmpty());
    QVERIFY(rig.link().isConnected(1));
    QCOMPARE(rig.cell(1), QStringLiteral("Casa\rConectado"));
}

// The operator's clicks on output cells of the shown window: a switch output
// and a pulse output send their commands; the gap beside a cell, a position
// that is not connected and one that was disconnected send nothing.
void TestOutputs::operatorClicksOutputCells() {
    Simulator sim({QStringLiteral("0"), QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(1, sim.port(0));
    m.btp = {false, true, false, false};
    m.btt = {1, 10, 1, 1};
    Rig rig({m, moduleAt(2, sim.port(1), QStringLiteral("Sala"))});
    QWidget* win = rig.w.get();
    QVERIFY(showOnScreen(win));
    auto click = [&](int p, Cell cell, int n, int x = kCellWidth / 2) {
        clickAt(win, cellPoint(rig.panel(), win, p, cell, n, x));
    };
    click(1, Cell::Connection, 0);
    QVERIFY(rig.link().isConnected(1));

    // The click is handled before it returns, and no reply is read until the
    // event loop runs again: what the click itself shows and stores is looked
    // at here. A status reply already on its way may then repaint the cell
    // with the relay as it was.
    click(1, Cell::Output, 1);
    QCOMPARE(rig.panel().textColor(1, Cell::Output, 1), cor::Black);
    QVERIFY(rig.st().Rele[1][1]);
    QCOMPARE(rig.descriptions(kSaida), QStringList{QStringLiteral("Casa: S1 ligada")});
    QTRY_COMPARE(outputCommands(sim, 0), QList<QByteArray>{"<MTCPQLM0101001000"
                                                           "12345>"});
    // The module carried it out: the next reply lights the lamp.
    QTRY_COMPARE_WITH_TIMEOUT(rig.panel().lamp(1, Cell::Output, 1), Lamp::OutputOn, 5000);
    QCOMPARE(rig.panel().textColor(1, Cell::Output, 1), cor::SteelBlue);

    click(1, Cell::Output, 2);  // 10 tenths: code 12
    QTRY_COMPARE(outputCommands(sim, 0).size(), 2);
    QCOMPARE(outputCommands(sim, 0).last(), pulseFrame(12, "0100"));
    QCOMPARE(rig.descriptions(kSaida).last(), QStringLiteral("Casa: S2 pulsada"));

    // The gap right of output 3, and output 1 of position 2, not connected.
    click(1, Cell::Output, 3, kCellWidth + 5);
    click(2, Cell::Output, 1);
    QCOMPARE(rig.cell(2), QStringLiteral("Sala\rDesconectado"));
    QCOMPARE(rig.panel().textColor(2, Cell::Output, 1), cor::SteelBlue);
    spin(300);  // nothing to wait for: what matters is that nothing comes
    QCOMPARE(outputCommands(sim, 0).size(), 2);
    QVERIFY(sim.received(1).isEmpty());
    QCOMPARE(rig.events(kSaida).size(), 2);
    QVERIFY(!rig.st().Rele[3][1]);

    // Disconnected by a click, the position's outputs send nothing.
    click(1, Cell::Connection, 0);
    QVERIFY(!rig.link().isConnected(1));
    click(1, Cell::Output, 1);
    QCOMPARE(rig.cell(1), QStringLiteral("Casa\rDesconectado"));
    spin(300);
    QCOMPARE(outputCommands(sim, 0).size(), 2);
    QCOMPARE(rig.events(kSaida).size(), 2);
    QVERIFY(rig.messages.entries.empty());
}

// A press in the gap between two columns presses no cell, so releasing it on
// the cell the operator clicked before neither disconnects nor operates.
void TestOutputs::pressInAGapIsNoClick_data() {
    QTest::addColumn<int>("cell");  // clicked first, then the release lands on it
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("gapCell");  // the cell whose gap is pressed
    QTest::addColumn<int>("gapN");
    const int conn = int(Cell::Connection), out = int(Cell::Output);
    QTest::newRow("connection cell, its own gap") << conn << 0 << conn << 0;
    QTest::newRow("connection cell, the gap of an output") << conn << 0 << out << 3;
    QTest::newRow("switch output, its own gap") << out << 1 << out << 1;
    QTest::newRow("pulse output, its own gap") << out << 2 << out << 2;
    QTest::newRow("switch output, the gap of the connection cell") << out << 1 << conn << 0;
}

void TestOutputs::pressInAGapIsNoClick() {
    QFETCH(int, cell);
    QFETCH(int, n);
    QFETCH(int, gapCell);
    QFETCH(int, gapN);
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(1, sim.port(0));
    m.btp = {false, true, false, false};
    m.btt = {1, 10, 1, 1};
    Rig rig({m});
    QWidget* win = rig.w.get();
    QVERIFY(showOnScreen(win));
    const bool output = Cell(cell) == Cell::Output;
    const QPoint on = cellPoint(rig.panel(), win, 1, Cell(cell), n);

    clickAt(win, cellPoint(rig.panel(), win, 1, Cell::Connection, 0));
    QVERIFY(rig.link().isConnected(1));
    if (output) {
        clickAt(win, on);
        QTRY_COMPARE(outputCommands(sim, 0).size(), 1);
    }

    const QPoint gap = cellPoint(rig.panel(), win, 1, Cell(gapCell), gapN, kCellWidth + 5);
    QWidget* pressed = widgetAt(win, gap);
    QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFrom(win, gap));
    QTest::mouseMove(pressed, pressed->mapFrom(win, on));
    QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->mapFrom(win, on));
    spin(300);  // nothing to wait for: what matters is that nothing comes
    QVERIFY(rig.link().isConnected(1));
    QCOMPARE(rig.cell(1), QStringLiteral("Casa\rConectado"));
    QCOMPARE(rig.events(tipoDesconexao()).size(), 0);
    QCOMPARE(outputCommands(sim, 0).size(), output ? 1 : 0);
    QCOMPARE(rig.events(kSaida).size(), output ? 1 : 0);

    // Pressed and released on the cell, it is a click again.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    clickAt(win, on);
    if (output) {
        QTRY_COMPARE(outputCommands(sim, 0).size(), 2);
        QCOMPARE(rig.events(kSaida).size(), 2);
    } else {
        QVERIFY(!rig.link().isConnected(1));
        QCOMPARE(rig.events(tipoDesconexao()).size(), 1);
    }
    QVERIFY(rig.messages.entries.empty());
}

QTEST_MAIN(TestOutputs)
#include "tst_outputs.moc"
