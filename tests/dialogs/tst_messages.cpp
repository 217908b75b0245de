// How the panel speaks besides the lamps: the real message boxes, the delayed
// hint of the configuration tab, and the help window.

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/helpwindow.h"
#include "dialogs/messagebox.h"
#include "dialogs/timedmessages.h"
#include "link/linkharness.h"
#include "support/boxwatcher.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace r2t6;

namespace {

const QString kHint = QStringLiteral("Selecione um local ou clique em INSERIR NOVO para cadastrar um novo local.");

struct Panel {
    Panel() {
        folder.addModule(test::ModuleRecord{});
        w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
        w->FormShow();
    }
    // Through CONFIGURAR and the access password, into the editor's entry state.
    void enterEditor() {
        AccessPasswordDialog& dlg = w->configTab().accessDialog();
        // The zero-delay timer holds the typing back until events are processed, so the keys and
        // the Return reach Edit1 while ConfigurarClick waits on the password dialog.
        QTimer::singleShot(0, &dlg, [&dlg] {
            QTest::keyClicks(dlg.Edit1, QStringLiteral("1234"));
            QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        });
        w->configTab().ConfigurarClick();
    }
    // Counts HelpWindow instances among all top-level widgets, so a second help window created by
    // any route would raise the count above one.
    int helpWindows() const {
        int n = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<HelpWindow*>(t)) ++n;
        return n;
    }

    // Members are built in declared order, so the recorder exists before the sink routes messages
    // to it. The window, declared last, is destroyed first, while the sink still points at the
    // recorder.
    test::DataFolder folder;
    // While the sink is in scope, messages land in boxes.entries, which the tests read in place of
    // real boxes.
    MessageRecorder boxes;
    ScopedMessageSink sink{&boxes};
    std::unique_ptr<TQLM_Mobile> w;
};

// What hint() does halfway through the 3 s wait, between its two qWait calls.
enum class Action { None, MousePressOnList, ChooseLocation, InserirNovo, Controlar };

// Text an operator may type or store, which must never be read as markup.
const QString kHostile = QStringLiteral("<b>Sala</b> &lt;1&gt;");

}  // namespace

// Lets QTest data columns carry Action and MessageKind values.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(r2t6::MessageKind)

class TstMessages : public QObject {
    Q_OBJECT

private slots:
    // Each MessageKind row names the icon the real box must carry; Plain carries none.
    void messageBoxes_data() {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("information") << MessageKind::Information << QMessageBox::Information;
        QTest::newRow("plain") << MessageKind::Plain << QMessageBox::NoIcon;
        QTest::newRow("error") << MessageKind::Error << QMessageBox::Critical;
    }
    // Uses the real MessageBoxSink, so an actual QMessageBox opens and the watcher clicks its Ok
    // button. The checks show that each carriage return becomes a newline and that quotes and the
    // trailing space are kept. The title must be the application display name, with exactly one
    // labelled button.
    void messageBoxes() {
        QFETCH(MessageKind, kind);
        QFETCH(QMessageBox::Icon, icon);
        MessageBoxSink real;
        ScopedMessageSink sink(&real);
        test::BoxWatcher boxes(true, 5);
        boxes.answer = [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); };
        // Returns only once the box has been closed.
        if (kind == MessageKind::Information) ShowMsg(QStringLiteral("Linha 1\r\rLinha 3 \"GRAVAR\" "));
        if (kind == MessageKind::Plain) PlainMsg(QStringLiteral("Linha 1\r\rLinha 3 \"GRAVAR\" "));
        if (kind == MessageKind::Error) ErrorMsg(QStringLiteral("Linha 1\r\rLinha 3 \"GRAVAR\" "));
        // first() is the first box the watcher saw during the call.
        const test::BoxSeen seen = boxes.first();
        QVERIFY(seen.found);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.text, QStringLiteral("Linha 1\n\nLinha 3 \"GRAVAR\" "));
        QCOMPARE(seen.title, QGuiApplication::applicationDisplayName());
        QCOMPARE(seen.buttons.size(), 1);
        QVERIFY(!seen.buttons[0].isEmpty());
    }

    // Every kind of box shows stored and typed text as it is.
    void boxesShowTextLiterally_data() { messageBoxes_data(); }
    // Only the kind column is used here; the icon column of the shared rows is ignored. The label
    // must keep kHostile and the <i> tags as written, turning only the carriage return into a
    // newline, and the watcher's literal flag must be set.
    void boxesShowTextLiterally() {
        QFETCH(MessageKind, kind);
        MessageBoxSink real;
        ScopedMessageSink sink(&real);
        test::BoxWatcher boxes(true, 5);
        const QString text = QStringLiteral("O módulo ") + kHostile + QStringLiteral("\r<i>desconectou</i>");
        if (kind == MessageKind::Information) ShowMsg(text);
        if (kind == MessageKind::Plain) PlainMsg(text);
        if (kind == MessageKind::Error) ErrorMsg(text);
        QVERIFY(boxes.first().found);
        QCOMPARE(boxes.first().label, QStringLiteral("O módulo ") + kHostile + QStringLiteral("\n<i>desconectou</i>"));
        QVERIFY(boxes.first().literal);
    }

    // A module whose location name looks like markup falls silent: the real box
    // of the 50th silent tick names it as stored, and so does its cell.
    void lostModuleBoxNamesTheLocationLiterally() {
        test::Simulator sim({QStringLiteral("0:12345:silent")});
        test::DataFolder folder;
        // Position 7 sits on the simulator's first port and stores kHostile as its location name.
        folder.addModule(test::moduleAt(7, sim.port(0), kHostile));
        MessageBoxSink real;
        ScopedMessageSink sink(&real);
        TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
        w.FormShow();
        // Before any connection, the cell shows the stored name, a carriage return and
        // Desconectado. The cell keeps the carriage return that the boxes turn into a newline.
        QCOMPARE(w.panel().connectionText(7), kHostile + QStringLiteral("\rDesconectado"));
        w.link().connectClick(7);
        QVERIFY(w.link().isConnected(7));
        // With the poll timer stopped, only the explicit pollTick below moves the silent count, so
        // the box comes from exactly that tick.
        w.link().pollTimer(7).stop();
        w.state().Tempo_desconectar[7] = 49;  // one more silent tick is the 50th
        test::BoxWatcher boxes(true, 5);
        w.link().pollTick(7);
        // The box comes up once the tick has returned.
        QTRY_VERIFY(boxes.first().found);
        // Only the start of the label is fixed: the name exactly as stored, followed by the
        // address the simulator listens on.
        QVERIFY(
            boxes.first().label.startsWith(QStringLiteral("Módulo ") + kHostile + QStringLiteral(" - Ip: 127.0.0.1")));
        QVERIFY(boxes.first().literal);
        // After the disconnect, the cell text is the same as before the connection.
        QCOMPARE(w.panel().connectionText(7), kHostile + QStringLiteral("\rDesconectado"));
    }

    // The timed label of the configuration tab shows its text as it is.
    void timedLabelShowsTextLiterally() {
        Panel panel;
        ConfigTab& c = panel.w->configTab();
        // showTimed writes its text to the location editor's LabelMsg, which is read back
        // unchanged.
        c.messages().showTimed(kHostile);
        QCOMPARE(c.locations().LabelMsg->text(), kHostile);
        QVERIFY(test::showsLiterally(c.locations().LabelMsg));
    }

    // Only the untouched row expects the hint; each action taken within the first 3 s keeps it
    // from showing.
    void hint_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("hints");
        QTest::newRow("untouched: once, after 3 s") << Action::None << 1;
        QTest::newRow("a mouse press on the location list within 3 s") << Action::MousePressOnList << 0;
        QTest::newRow("choosing a location") << Action::ChooseLocation << 0;
        QTest::newRow("INSERIR NOVO") << Action::InserirNovo << 0;
        QTest::newRow("back to CONTROLAR") << Action::Controlar << 0;
    }
    // The hint timer is single-shot at 3000 ms and idle until the editor opens. The test waits
    // 1500 ms, acts, then waits 2500 ms more, 4000 ms in all, so a hint that was not cancelled has
    // fired before the count. At the end the timer is idle either way: it has fired once or been
    // stopped.
    void hint() {
        QFETCH(Action, action);
        QFETCH(int, hints);
        Panel panel;
        ConfigTab& c = panel.w->configTab();
        QTimer* timer = c.messages().TimerMensagem;
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 3000);
        QVERIFY(!timer->isActive());
        panel.enterEditor();
        QVERIFY(timer->isActive());
        QVERIFY(panel.boxes.entries.empty());

        QTest::qWait(1500);
        QVERIFY(panel.boxes.entries.empty());
        switch (action) {
            case Action::None:
                break;
            case Action::MousePressOnList:
                QTest::mousePress(c.locations().ComboBoxLocal, Qt::LeftButton);
                // Closes the popup that the press opens, so it does not stay up over the rest of
                // the test.
                c.locations().ComboBoxLocal->hidePopup();
                break;
            case Action::ChooseLocation:
                // The blank first item becomes current as soon as it is added to the empty list,
                // so choosing index 1 is a real change of selection to Casa.
                c.locations().ComboBoxLocal->clear();
                c.locations().ComboBoxLocal->addItems({QString(), QStringLiteral("Casa")});
                c.locations().ComboBoxLocal->setCurrentIndex(1);
                break;
            case Action::InserirNovo:
                c.locations().ImgNovo->click();
                break;
            case Action::Controlar:
                panel.w->ControlarClick();
                break;
        }
        QTest::qWait(2500);
        // One recorded message for the untouched row, none for the others.
        QCOMPARE(int(panel.boxes.entries.size()), hints);
        if (hints) {
            QCOMPARE(panel.boxes.texts(), QStringList{kHint});
            QCOMPARE(panel.boxes.entries[0].kind, MessageKind::Information);
        }
        QVERIFY(!timer->isActive());
    }

    // The static helpText and the text Memo1 actually shows must both equal the same expected
    // text. The window itself must be titled AJUDA, sized 500 by 450 and have only a close button,
    // with a read-only memo wrapping at the widget width in 14 pt.
    void helpWindow() {
        const QString expected = QStringLiteral(
            "\n"
            "TECLAS DE FUNÇÃO:\n"
            "\n"
            "  F1 - Abre a tela de ajuda.\n"
            "  F2 - Abre a tela de registros.\n"
            "  F3 - Coloca o painel de controle no modo de exibição normal.\n"
            "  F4 - Coloca o painel de controle no modo de exibição maximizado.\n"
            "  F5 - Coloca o painel de controle no modo de exibição minimizado.\n"
            "  F6 - Abre o histórico de eventos.\n"
            "\n"
            "CONFIGURAR PARÂMETROS:\n"
            "\n"
            "  Selecione local: Locais já gravados que podem ser selecionados para visualização ou alteração de "
            "parâmetros.\n"
            "\n"
            "  Local: Nome do local onde o módulo está instalado (máx. 12 caracteres alfanuméricos). Ex: Casa, "
            "Empresa, Apto502, etc.\n"
            "\n"
            "  Posição na tela: Posição na tela do painel de controle onde este módulo será exibido (1 a 15).\n"
            "\n"
            "  IP/Dom: Ip do ponto de rede onde o módulo está instalado (máx. 15 caracteres). Ex: 192.168.1.100, "
            "10.10.1.50, etc.\n"
            "\n"
            "  Porta: Porta que foi configurada no módulo (esta versão de software opera apenas na porta 5000).\n"
            "\n"
            "  Número série: Número de série do produto com 5 dígitos, localizado na parte de baixo do produto e "
            "também pode ser verificado na parte inferior da tela do software configurador.\n"
            "\n"
            "  Senha: Senha que deverá ser utilizada para que o usuário consiga se conectar ou desconectar do "
            "módulo. Possui até 8 dígitos e pode ser deixada em branco para ser ignorada.\n"
            "\n"
            "  Selecione E/S: Selecione uma das entradas ou saídas para poder configurar seus parâmetros.\n"
            "\n"
            "  Nome: Nome que será atribuído a cada entrada (E1, E2 ou E3) ou saída (S1, S2, S3 ou S4) do módulo "
            "(máx. 12 caracteres alfanuméricos).\n"
            "\n"
            "Para ENTRADAS:\n"
            "\n"
            "  Na/Nf: Permite que a entrada seja considerada acionada quando o contato for fechado (NA-não "
            "selecionado) ou quando o contato for aberto (NF-selecionado).\n"
            "\n"
            "  Som: Quando a entrada for acionada será emitido um som no computador.\n"
            "\n"
            "Para SAÍDAS:\n"
            "\n"
            "  Pulso: Quando a saída for acionada, o módulo fechará o contato do rele correspondente, contará o "
            "tempo programado e o abrirá automaticamente, com um único comando (pulso).\n"
            "\n"
            "  Tempo: Tempo em que o contato de saída ficará fechado quando habilitada a função de pulso (máx. 4 "
            "segundos). Utilizar apenas 1 casa decimal (de 0,1seg a 4,0 seg)\n");
        Panel panel;
        HelpWindow& help = panel.w->helpWindow();
        QCOMPARE(HelpWindow::helpText(), expected);
        QCOMPARE(help.Memo1->toPlainText(), expected);
        QCOMPARE(help.windowTitle(), QStringLiteral("AJUDA"));
        QCOMPARE(help.size(), QSize(500, 450));
        QVERIFY(help.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(help.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(help.Memo1->isReadOnly());
        QCOMPARE(help.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(help.Memo1->font().pointSize(), 14);
    }

    // The help window exists, hidden, from the start, so the count is already 1 before F1. F1 and
    // the help icon show that same instance, in either order and after a close. No message is
    // recorded along the way.
    void f1AndHelpIconShowOneWindow() {
        Panel panel;
        HelpWindow& help = panel.w->helpWindow();
        QCOMPARE(panel.helpWindows(), 1);
        QVERIFY(!help.isVisible());

        QTest::keyClick(panel.w.get(), Qt::Key_F1);
        QVERIFY(help.isVisible());
        panel.w->configTab().locations().ImageHelp->click();  // already open: the same window again
        QVERIFY(help.isVisible());
        QCOMPARE(panel.helpWindows(), 1);

        help.close();  // closing only hides it
        QVERIFY(!help.isVisible());
        panel.w->configTab().locations().ImageHelp->click();
        QVERIFY(help.isVisible());
        QTest::keyClick(panel.w.get(), Qt::Key_F1);
        QCOMPARE(panel.helpWindows(), 1);
        QVERIFY(panel.boxes.entries.empty());
    }
};

// QTEST_MAIN supplies main, creating the application object and running every private slot over
// its data rows.
QTEST_MAIN(TstMessages)
#include "tst_messages.moc"
