// Connecting and disconnecting a position through its connection cell, the
// connection password, and the connection password dialog itself.

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include "panel/connectpassworddialog.h"
#include "support/operatorinput.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

using namespace r2t6;
using namespace r2t6::test;

namespace {

// The exact message text expected when a connection click finds no record at the clicked position;
// the whole string is compared, so any change in wording or spacing breaks the two tests that
// check it.
const QString kSemCadastro = QStringLiteral("Não existe módulo cadastrado nesta posição !");

// These are the ways answerDialog can leave the dialog. The _data tables store them as int, so
// connectionPassword casts them back with Answer(how).
enum class Answer { Enter, Ok, Escape, WindowClose };

// Types `text` into the next connection password dialog and leaves it the given way.
void answerDialog(const QString& text, Answer how) {
    // The handler is set up before the call that opens the dialog, because the dialog runs modally
    // and the caller is blocked until it closes; each caller here registers first and clicks or
    // asks second.
    whenModalOpens([text, how](QWidget* dialog) {
        // The field is found by its object name "Edit1", the same widget dialogLooks reaches as
        // d.Edit1, so renaming it in the dialog breaks every answer.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QTest::keyClicks(edit, text);
        switch (how) {
            case Answer::Enter:
                // Return in the field submits what was typed; Escape and WindowClose leave with
                // the same text, and the tests expect those to count as a refusal.
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case Answer::Ok:
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
                break;
            case Answer::Escape:
                QTest::keyClick(edit, Qt::Key_Escape);
                break;
            case Answer::WindowClose:
                // Closing the dialog stands in for the window's close; connectionPassword expects
                // this to refuse even when the right password was typed.
                dialog->close();
                break;
        }
    });
}

// This binds a socket on localhost to a port the system picks, notes the number, and releases it,
// so connecting to that port shortly afterwards finds nothing listening.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

}  // namespace

// Each slot ending in _data fills the table for the slot of the same name, and QtTest runs that
// slot once per row.
class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void connectThenDisconnect_data();
    void connectThenDisconnect();
    void recordLookup_data();
    void recordLookup();
    void noRecordForPosition_data();
    void noRecordForPosition();
    void connectionPassword_data();
    void connectionPassword();
    void wrongPasswordWhileConnectedKeepsPolling();
    void connectFailure_data();
    void connectFailure();
    void storedPortOutOfRangeIsRefused_data();
    void storedPortOutOfRangeIsRefused();
    void brokenLinkOnClick();
    void dialogLooks();
    void dialogStartsEmptyEveryTime();
    void operatorClicksConnectionCell_data();
    void operatorClicksConnectionCell();
    void operatorAnswersConnectionPassword_data();
    void operatorAnswersConnectionPassword();
};

void TestConnection::connectThenDisconnect_data() {
    QTest::addColumn<int>("p");
    // The rows spread the clicked position over the range up to 15 and over both list boxes, so
    // each one uses a different client and timer.
    QTest::newRow("position 1 (IdTCPClient1A, Timer1)") << 1;
    QTest::newRow("position 6, lower list box") << 6;
    QTest::newRow("position 11, slot L") << 11;
    QTest::newRow("position 15") << 15;
}

void TestConnection::connectThenDisconnect() {
    QFETCH(int, p);
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(p, sim.port(0));
    // The four flags appear as the position's four check boxes, flag n on box n: the checks below
    // expect box 1 clear, and boxes 2 and 4 set.
    m.btp = {false, true, false, true};
    Rig rig({m}, Rig::Windowless);
    QTimer& timer = rig.link().pollTimer(p);
    QCOMPARE(timer.objectName(), QStringLiteral("Timer%1").arg(p));
    // The poll timer is named after its position, fires every 300 ms, and stays idle until the
    // connect click starts it.
    QCOMPARE(timer.interval(), 300);
    QCOMPARE(timer.timerType(), Qt::CoarseTimer);
    QVERIFY(!timer.isActive());

    rig.link().connectClick(p);
    QCOMPARE(rig.cell(p), QStringLiteral("Casa\rConectado"));
    QVERIFY(rig.link().isConnected(p));
    QVERIFY(timer.isActive());
    QCOMPARE(rig.st().Grupo, p);
    QCOMPARE(rig.st().Tempo_desconectar[p], 0);
    // These names come from the record moduleAt builds; the click loads them into the position's
    // cells.
    QCOMPARE(rig.panel().text(p, Cell::Input, 3), QStringLiteral("Sensor"));
    QCOMPARE(rig.panel().text(p, Cell::Output, 4), QStringLiteral("Bomba"));
    QVERIFY(!rig.panel().checked(p, 1));
    QVERIFY(rig.panel().checked(p, 2));
    QVERIFY(rig.panel().checked(p, 4));

    // Exactly one connection event is expected. Its description is "Conectado a " plus the
    // location, and its IP is the harness host. The serial column holds the placeholder because
    // this record's ns is left as moduleAt makes it.
    const QList<QVariantMap> on = rig.events(tipoConexao());
    QCOMPARE(on.size(), 1);
    QCOMPARE(on[0].value(col::Descricao).toString(), QStringLiteral("Conectado a Casa"));
    QCOMPARE(on[0].value(col::Ip_causador).toString(), kHost);
    QCOMPARE(on[0].value(col::Ns_causador).toString(), QStringLiteral("- - - - -"));

    rig.link().connectClick(p);
    QCOMPARE(rig.cell(p), QStringLiteral("Casa\rDesconectado"));
    QVERIFY(!rig.link().isConnected(p));
    QVERIFY(!timer.isActive());
    // The second click adds no connection event and exactly one disconnection event, and the total
    // of two shows that nothing else was logged.
    QCOMPARE(rig.events(tipoConexao()).size(), 1);
    QCOMPARE(rig.descriptions(tipoDesconexao()), QStringList{QStringLiteral("Desconectado de Casa")});
    QCOMPARE(rig.eventCount(), 2);
    QVERIFY(rig.messages.entries.empty());
}

void TestConnection::recordLookup_data() {
    // Posicao_tela is stored as text. Every record gets the location ModuloN by table order, so
    // the expected name shows which record the lookup chose.
    QTest::addColumn<QStringList>("positions");  // Posicao_tela of each record, in table order
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("expected");  // location loaded by the click
    QTest::newRow("position written without a leading zero")
        << QStringList{QStringLiteral("7")} << 7 << QStringLiteral("Modulo1");
    QTest::newRow("two records at one position: the earlier one")
        << QStringList{QStringLiteral("04"), QStringLiteral("04")} << 4 << QStringLiteral("Modulo1");
    QTest::newRow("records of other positions are skipped")
        << QStringList{QStringLiteral("02"), QStringLiteral("09"), QStringLiteral("03")} << 3
        << QStringLiteral("Modulo3");
    QTest::newRow("a position that is not a number does not block later records")
        << QStringList{QStringLiteral("sete"), QStringLiteral(""), QStringLiteral("05")} << 5
        << QStringLiteral("Modulo3");
}

void TestConnection::recordLookup() {
    QFETCH(QStringList, positions);
    QFETCH(int, p);
    QFETCH(QString, expected);
    Simulator sim({QStringLiteral("0")});
    QList<test::ModuleRecord> records;
    for (int i = 0; i < positions.size(); ++i) {
        // All records point at one simulator port, and posicao is overwritten next, so only the
        // stored position decides which record the click loads.
        test::ModuleRecord m = moduleAt(1, sim.port(0), QStringLiteral("Modulo%1").arg(i + 1));
        m.posicao = positions[i];
        records << m;
    }
    Rig rig(records, Rig::Windowless);
    rig.link().connectClick(p);
    QCOMPARE(rig.cell(p), expected + QStringLiteral("\rConectado"));
    QCOMPARE(rig.st().Local_Selecionado[p], expected);
    QVERIFY(rig.st().Cad_encontrado);
    QVERIFY(rig.messages.entries.empty());
}

void TestConnection::noRecordForPosition_data() {
    QTest::addColumn<bool>("otherModule");
    QTest::newRow("only the settings row") << false;
    QTest::newRow("a module at another position") << true;
}

void TestConnection::noRecordForPosition() {
    QFETCH(bool, otherModule);
    QList<test::ModuleRecord> records;
    if (otherModule) records << moduleAt(2, 5000);
    Rig rig(records, Rig::Windowless);
    // The count is taken after the rig is built, so events written at start-up are not counted
    // against the click.
    const int before = rig.eventCount();

    rig.link().connectClick(3);
    QCOMPARE(rig.messages.texts(), QStringList{kSemCadastro});
    QVERIFY(!rig.st().Cad_encontrado);
    // Grupo follows the clicked position even though no record was found there.
    QCOMPARE(rig.st().Grupo, 3);
    QCOMPARE(rig.cell(3), QString());
    QCOMPARE(rig.st().Local_Selecionado[3], QString());
    QVERIFY(!rig.link().isConnected(3));
    QVERIFY(!rig.link().pollTimer(3).isActive());
    QCOMPARE(rig.eventCount(), before);
}

void TestConnection::connectionPassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("accepted");
    // The password match is case-sensitive and covers the whole text, so "S3NH4" and the prefix
    // "s3nh" are refused, as is an empty entry.
    QTest::newRow("right, Enter released") << QStringLiteral("s3nh4") << int(Answer::Enter) << true;
    QTest::newRow("right, Ok") << QStringLiteral("s3nh4") << int(Answer::Ok) << true;
    QTest::newRow("case differs") << QStringLiteral("S3NH4") << int(Answer::Ok) << false;
    QTest::newRow("prefix only") << QStringLiteral("s3nh") << int(Answer::Enter) << false;
    QTest::newRow("empty entry") << QString() << int(Answer::Ok) << false;
    QTest::newRow("right but escaped") << QStringLiteral("s3nh4") << int(Answer::Escape) << false;
    QTest::newRow("right but window closed") << QStringLiteral("s3nh4") << int(Answer::WindowClose) << false;
}

void TestConnection::connectionPassword() {
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(bool, accepted);
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(5, sim.port(0));
    m.senha = QStringLiteral("s3nh4");
    Rig rig({m}, Rig::Windowless);

    answerDialog(typed, Answer(how));
    rig.link().connectClick(5);
    // Senha_conecta_ok holds the outcome. A refusal writes "Senha incorreta!" after the location
    // in the cell, logs no event, and sends no message.
    QCOMPARE(rig.st().Senha_conecta_ok, accepted);
    QCOMPARE(rig.link().isConnected(5), accepted);
    QCOMPARE(rig.cell(5),
             QStringLiteral("Casa\r") + (accepted ? QStringLiteral("Conectado") : QStringLiteral("Senha incorreta!")));
    QCOMPARE(rig.events(tipoConexao()).size(), accepted ? 1 : 0);
    QVERIFY(rig.messages.entries.empty());
}

void TestConnection::wrongPasswordWhileConnectedKeepsPolling() {
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(2, sim.port(0));
    m.senha = QStringLiteral("abc");
    Rig rig({m}, Rig::Windowless);
    answerPassword(QStringLiteral("abc"));
    rig.link().connectClick(2);
    QVERIFY(rig.link().isConnected(2));

    // Disconnecting asks for the password too, and a wrong answer leaves the link open, the timer
    // running, and no disconnection logged.
    answerPassword(QStringLiteral("abd"));
    rig.link().connectClick(2);
    QCOMPARE(rig.cell(2), QStringLiteral("Casa\rSenha incorreta!"));
    QVERIFY(rig.link().isConnected(2));
    QVERIFY(rig.link().pollTimer(2).isActive());
    QCOMPARE(rig.events(tipoDesconexao()).size(), 0);

    // Still polled: the module's reply is answered with a status request.
    rig.link().pollTimer(2).stop();
    rig.tick(2);
    QVERIFY(sim.waitReceived(0, 1));
    QCOMPARE(sim.received(0).value(0), QByteArray("<MTCPQLM900000000012345>"));

    answerPassword(QStringLiteral("abc"));
    rig.link().connectClick(2);
    // The right password now disconnects, leaving one connection and one disconnection event in
    // all.
    QCOMPARE(rig.cell(2), QStringLiteral("Casa\rDesconectado"));
    QCOMPARE(rig.events(tipoConexao()).size(), 1);
    QCOMPARE(rig.events(tipoDesconexao()).size(), 1);
}

void TestConnection::connectFailure_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("nothing listens on the port") << kHost << int(closedPort());
    QTest::newRow("host name that does not resolve") << QStringLiteral("modulo.invalid") << 5000;
    QTest::newRow("host that does not answer") << QStringLiteral("192.0.2.1") << 5000;
}

void TestConnection::connectFailure() {
    QFETCH(QString, host);
    QFETCH(int, port);
    test::ModuleRecord m = moduleAt(8, quint16(port));
    m.ip = host;
    Rig rig({m}, Rig::Windowless);
    // Changed after start-up: the click shows the record as it is now, even though it then fails.
    rig.folder.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ? WHERE %5 = ?")
                        .arg(kValoresTable, col::Local, col::inputName(2), col::outputPulse(3), col::Posicao_tela),
                    {QStringLiteral("Garagem"), QStringLiteral("Fumaca"), 1, QStringLiteral("08")});

    QElapsedTimer clock;
    clock.start();
    rig.link().connectClick(8);
    // The click must return within 1.5 s even for a host that never answers, so the connect
    // attempt has to give up quickly instead of blocking the panel.
    QVERIFY(clock.elapsed() < 1500);
    QCOMPARE(rig.cell(8), QStringLiteral("Garagem\rFalha de conexão!"));
    QCOMPARE(rig.panel().text(8, Cell::Input, 2), QStringLiteral("Fumaca"));
    QVERIFY(rig.panel().checked(8, 3));
    QVERIFY(!rig.link().isConnected(8));
    QVERIFY(!rig.link().pollTimer(8).isActive());
    QVERIFY(rig.messages.entries.empty());
    // A failed connect shows only its cell text: it logs no event and sends no message.
    QCOMPARE(rig.eventCount(), 0);
}

void TestConnection::storedPortOutOfRangeIsRefused_data() {
    // For example, a simulator port of 40000 is stored as 105536, which cut to 16 bits would be
    // 40000 again. A refusal therefore shows the range is checked before any narrowing.
    QTest::addColumn<QString>("stored");  // "+65536": the simulator's port plus 65536, which 16 bits would reach
    QTest::newRow("above 65535, wrapping onto a listening port") << QStringLiteral("+65536");
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("-1") << QStringLiteral("-1");
    QTest::newRow("not a number") << QStringLiteral("abc");
    QTest::newRow("empty") << QString();
}

void TestConnection::storedPortOutOfRangeIsRefused() {
    QFETCH(QString, stored);
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(3, sim.port(0));
    m.porta = stored == u"+65536" ? QString::number(int(sim.port(0)) + 65536) : stored;
    Rig rig({m}, Rig::Windowless);
    rig.link().connectClick(3);
    QCOMPARE(rig.messages.entries.size(), size_t(1));
    const QString said = rig.messages.entries[0].text;
    // The one message names the location in quotes, the position padded to two digits, and the
    // stored port text exactly as it was stored.
    QVERIFY2(said.contains(QStringLiteral("\"Casa\" (posição 03)")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("a porta \"%1\"").arg(m.porta)), qPrintable(said));
    QVERIFY(!rig.link().isConnected(3));
    QVERIFY(!rig.link().pollTimer(3).isActive());
    QCOMPARE(rig.eventCount(), 0);
}

void TestConnection::brokenLinkOnClick() {
    // The module resets the connection right after it opens: asking whether the
    // link is open fails on the next click.
    Simulator sim({QStringLiteral("0:12345:reset")});
    Rig rig({moduleAt(4, sim.port(0))}, Rig::Windowless);
    rig.link().connectClick(4);
    QCOMPARE(rig.cell(4), QStringLiteral("Casa\rConectado"));
    rig.link().pollTimer(4).stop();
    // The reset is in (a failed query keeps failing, so looking does not spoil it).
    QVERIFY(QTest::qWaitFor([&] { return !rig.link().isConnected(4); }, 5000));
    // The timer is restarted, so the check after the next click shows that the click itself stops
    // it.
    rig.link().pollTimer(4).start();

    rig.link().connectClick(4);
    QCOMPARE(rig.cell(4), QStringLiteral("Casa\rDesconectado"));
    QCOMPARE(rig.messages.texts(), QStringList{test::texto::kCommFailure});
    QVERIFY(!rig.link().pollTimer(4).isActive());
    QVERIFY(!rig.link().isConnected(4));
    QCOMPARE(rig.events(tipoConexao()).size(), 1);
    // The failure is reported as a message, but no disconnection event is logged; the one
    // connection event stays.
    QCOMPARE(rig.events(tipoDesconexao()).size(), 0);
}

void TestConnection::dialogLooks() {
    Rig rig({}, Rig::Windowless);
    QWidget* win = rig.shown();
    // The main window is placed at a known spot, so the dialog's centre can be compared with its
    // frame centre.
    win->move(100, 80);
    win->resize(900, 700);
    win->show();
    ConnectPasswordDialog& d = rig.asker();
    QCOMPARE(d.windowTitle(), QStringLiteral("SENHA DE CONEXÃO"));
    QVERIFY(d.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(d.windowFlags().testFlag(Qt::WindowTitleHint));
    QVERIFY(!d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!d.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QCOMPARE(d.Edit1->echoMode(), QLineEdit::Password);
    QVERIFY(d.Edit1->alignment().testFlag(Qt::AlignHCenter));
    QCOMPARE(d.Button1->text(), QStringLiteral("Ok"));
    bool label = false;
    for (QLabel* l : d.findChildren<QLabel*>()) label = label || l->text() == QStringLiteral("Senha:");
    QVERIFY(label);

    QPoint centre, mainCentre = win->frameGeometry().center();
    whenModalOpens([&centre](QWidget* dialog) {
        centre = dialog->geometry().center();
        dialog->close();
    });
    // The handler closes the dialog without an answer, so ask returns false. The dialog's centre
    // must lie within 4 px (Manhattan distance) of the main window's centre.
    QVERIFY(!d.ask(QStringLiteral("x")));
    QVERIFY((centre - mainCentre).manhattanLength() <= 4);
}

void TestConnection::dialogStartsEmptyEveryTime() {
    ConnectPasswordDialog d;
    answerDialog(QStringLiteral("abc"), Answer::Ok);
    // The first round leaves "abc" in the field; the second round checks that it is gone.
    QVERIFY(d.ask(QStringLiteral("abc")));

    // The starting value is non-empty, so if the handler never ran, the compare with an empty
    // string fails.
    QString atOpen = QStringLiteral("not looked at");
    bool focused = false;
    whenModalOpens([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        atOpen = edit->text();
        focused = dialog->focusWidget() == edit;
        QTest::keyClicks(edit, QStringLiteral("abc"));
        // One extra letter and then Backspace leave "abc" again, and keypad Enter submits it. The
        // match is made on the field's text at the moment of submitting.
        QTest::keyClick(edit, Qt::Key_A);  // other keys do not close it
        QVERIFY(dialog->isVisible());
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Enter);
    });
    QVERIFY(d.ask(QStringLiteral("abc")));
    QCOMPARE(atOpen, QString());
    QVERIFY(focused);
}

// The operator's clicks on the shown panel: a click on the connection cell
// connects, the lamps follow the module, a second click disconnects; a click
// in the gap beside the cell or on a position without a module does not connect.
void TestConnection::operatorClicksConnectionCell_data() {
    QTest::addColumn<int>("p");
    QTest::newRow("position 1, upper list box") << 1;
    QTest::newRow("position 4, upper list box") << 4;
    QTest::newRow("position 7, lower list box") << 7;
}

void TestConnection::operatorClicksConnectionCell() {
    QFETCH(int, p);
    Simulator sim({QStringLiteral("0")});
    Rig rig({moduleAt(p, sim.port(0))}, Rig::Windowless);
    QWidget* win = rig.shown();
    QVERIFY(showOnScreen(win));
    const QString desconectado = QStringLiteral("Casa\rDesconectado");
    QCOMPARE(rig.cell(p), desconectado);

    // The 10 px gap to the right of the cell is no part of it.
    clickAt(win, cellPoint(rig.panel(), win, p, Cell::Connection, 0, kCellWidth + 4));
    QVERIFY(!rig.link().isConnected(p));
    QCOMPARE(rig.cell(p), desconectado);
    QCOMPARE(rig.eventCount(), 0);

    // Another position's cell with no module behind it: the message, nothing else.
    const int empty = p == 1 ? 2 : 1;
    clickAt(win, cellPoint(rig.panel(), win, empty, Cell::Connection));
    QCOMPARE(rig.messages.texts(), QStringList{kSemCadastro});
    QVERIFY(!rig.link().isConnected(p));
    QCOMPARE(rig.eventCount(), 0);
    // The message list is cleared so that the final empty check covers only the clicks that
    // follow.
    rig.messages.clear();

    clickAt(win, cellPoint(rig.panel(), win, p, Cell::Connection));
    QCOMPARE(rig.cell(p), QStringLiteral("Casa\rConectado"));
    QVERIFY(rig.link().isConnected(p));
    QCOMPARE(rig.descriptions(tipoConexao()), QStringList{QStringLiteral("Conectado a Casa")});

    // The running poll timer brings the module's inputs onto the lamps.
    QVERIFY(sim.command(QStringLiteral("inputs 0 1010")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.panel().lamp(p, Cell::Input, 1), Lamp::InputOn, 5000);
    QCOMPARE(rig.panel().lamp(p, Cell::Input, 2), Lamp::InputOff);
    QCOMPARE(rig.panel().lamp(p, Cell::Input, 3), Lamp::InputOn);
    QCOMPARE(rig.panel().lamp(p, Cell::Input, 4), Lamp::InputOff);
    QVERIFY(sim.command(QStringLiteral("inputs 0 0100")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.panel().lamp(p, Cell::Input, 2), Lamp::InputOn, 5000);
    QCOMPARE(rig.panel().lamp(p, Cell::Input, 1), Lamp::InputOff);
    QCOMPARE(rig.panel().lamp(p, Cell::Input, 3), Lamp::InputOff);

    // The record has no password, so this click disconnects without a dialog.
    clickAt(win, cellPoint(rig.panel(), win, p, Cell::Connection));
    QCOMPARE(rig.cell(p), desconectado);
    QVERIFY(!rig.link().isConnected(p));
    QVERIFY(!rig.link().pollTimer(p).isActive());
    QCOMPARE(rig.descriptions(tipoDesconexao()), QStringList{QStringLiteral("Desconectado de Casa")});
    QCOMPARE(rig.events(tipoConexao()).size(), 1);
    QVERIFY(rig.messages.entries.empty());
}

// The connection password asked by a click on the cell, answered with keys,
// to connect and again to disconnect.
void TestConnection::operatorAnswersConnectionPassword_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right, Enter") << QStringLiteral("s3nh4") << int(Qt::Key_Return) << true;
    // Both Return and the keypad's Enter accept the dialog.
    QTest::newRow("right, keypad Enter") << QStringLiteral("s3nh4") << int(Qt::Key_Enter) << true;
    QTest::newRow("wrong, Enter") << QStringLiteral("s3nh5") << int(Qt::Key_Return) << false;
    QTest::newRow("nothing typed, Enter") << QString() << int(Qt::Key_Return) << false;
    QTest::newRow("right, Escape") << QStringLiteral("s3nh4") << int(Qt::Key_Escape) << false;
}

void TestConnection::operatorAnswersConnectionPassword() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, accepted);
    Simulator sim({QStringLiteral("0")});
    test::ModuleRecord m = moduleAt(3, sim.port(0));
    m.senha = QStringLiteral("s3nh4");
    Rig rig({m}, Rig::Windowless);
    QWidget* win = rig.shown();
    QVERIFY(showOnScreen(win));
    const QPoint cell = cellPoint(rig.panel(), win, 3, Cell::Connection);

    QString focus;
    // answerWithKeys stores the name of the widget that has focus when the dialog opens, and the
    // test expects it to be the password field.
    answerWithKeys(typed, Qt::Key(key), &focus);
    clickAt(win, cell);
    QCOMPARE(focus, QStringLiteral("Edit1"));  // the dialog opens ready for typing
    // The dialog is hidden again once the click's handling returns.
    QVERIFY(!rig.asker().isVisible());
    QCOMPARE(rig.link().isConnected(3), accepted);
    QCOMPARE(rig.cell(3),
             QStringLiteral("Casa\r") + (accepted ? QStringLiteral("Conectado") : QStringLiteral("Senha incorreta!")));
    QCOMPARE(rig.events(tipoConexao()).size(), accepted ? 1 : 0);
    if (!accepted) {
        QVERIFY(rig.messages.entries.empty());
        return;
    }

    // Disconnecting asks again: a wrong answer keeps the module connected and polled.
    answerWithKeys(QStringLiteral("S3NH4"), Qt::Key_Return);
    clickAt(win, cell);
    QVERIFY(rig.link().isConnected(3));
    QVERIFY(rig.link().pollTimer(3).isActive());
    QCOMPARE(rig.cell(3), QStringLiteral("Casa\rSenha incorreta!"));
    answerWithKeys(QStringLiteral("s3nh4"), Qt::Key(key));
    clickAt(win, cell);
    QVERIFY(!rig.link().isConnected(3));
    QCOMPARE(rig.cell(3), QStringLiteral("Casa\rDesconectado"));
    QCOMPARE(rig.events(tipoDesconexao()).size(), 1);
    QVERIFY(rig.messages.entries.empty());
}

// The generated .moc file is included because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
