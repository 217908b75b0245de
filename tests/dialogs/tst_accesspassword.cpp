// The access password that guards the configuration tab: the dialog itself,
// every way of leaving it, and what a right password does to connected modules.

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/timedmessages.h"
#include "link/linkcontroller.h"
#include "storage/modulerecords.h"
#include "support/operatortexts.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace r2t6;

namespace {

// Each way the tests leave the password dialog: Ok clicks Button1, Enter presses Return in the
// field, Sair clicks Button2, Escape presses Escape in the field, and Close closes the window
// directly.
enum class How { Ok, Enter, Sair, Escape, Close };

// A panel started on a provisioned folder, with its boxes recorded.
struct Panel {
    // Modules are added to the folder before the window is built, so the panel finds them when it
    // starts.
    explicit Panel(const QString& password = QStringLiteral("1234"), const QList<test::ModuleRecord>& modules = {})
        : folder(password) {
        for (const auto& m : modules) folder.addModule(m);
        // The panel is built last because it is declared last. It is also destroyed first, while
        // the sink still routes its boxes into `rec`.
        w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
        w->FormShow();
    }
    ConfigTab& config() { return w->configTab(); }
    AccessPasswordDialog& dialog() { return w->configTab().accessDialog(); }

    test::DataFolder folder;
    MessageRecorder rec;
    // Declared after `rec` so that it points at an already built recorder and is torn down before
    // it.
    ScopedMessageSink sink{&rec};
    std::unique_ptr<TQLM_Mobile> w;
};

// The dialog runs its own loop: `act` runs inside it once the dialog is shown.
// A dialog left open by a fault is closed after 10 s so the test fails instead of hanging.
void whenShown(QDialog& dlg, std::function<void()> act) {
    // The timer is parented to the dialog and starts before the caller opens it. Its 5 ms ticks
    // then run inside the dialog's own loop until the dialog becomes visible.
    auto* poll = new QTimer(&dlg);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, &dlg, [poll, &dlg, act] {
        if (!dlg.isVisible()) return;
        // Stopping and deleting the timer on the first visible tick makes `act` run exactly once
        // per `whenShown`.
        poll->stop();
        poll->deleteLater();
        act();
        // The dialog is the context of this call, so the 10 s fallback is dropped if the dialog is
        // destroyed first. It only closes a dialog that `act` left open.
        QTimer::singleShot(10000, &dlg, [&dlg] {
            if (dlg.isVisible()) dlg.done(QDialog::Rejected);
        });
    });
    poll->start();
}

void answer(AccessPasswordDialog& dlg, const QString& typed, How how) {
    // The text is typed before every kind of exit, including Sair, Escape and Close. This lets the
    // tests show that a right password typed but not confirmed still refuses entry. Typing goes
    // through the field, so its 12-character limit applies.
    QTest::keyClicks(dlg.Edit1, typed);
    switch (how) {
        case How::Ok:
            QTest::mouseClick(dlg.Button1, Qt::LeftButton);
            break;
        case How::Enter:
            QTest::keyClick(dlg.Edit1, Qt::Key_Return);
            break;
        case How::Sair:
            QTest::mouseClick(dlg.Button2, Qt::LeftButton);
            break;
        case How::Escape:
            QTest::keyClick(dlg.Edit1, Qt::Key_Escape);
            break;
        case How::Close:
            dlg.close();
            break;
    }
}

// Clicks CONFIGURAR and answers the dialog; returns when the dialog has closed.
void enterConfig(Panel& panel, const QString& typed, How how) {
    // The callback must be armed before `ConfigurarClick`, because that call does not return until
    // the dialog has closed. `typed` and `how` are captured by value for use inside the dialog's
    // loop.
    AccessPasswordDialog& dlg = panel.dialog();
    whenShown(dlg, [&dlg, typed, how] { answer(dlg, typed, how); });
    panel.config().ConfigurarClick();
}

// Only the location, screen position and port are set, and the port is stored as decimal text. For
// example, 5000 becomes "5000".
test::ModuleRecord module(const QString& local, const QString& pos, quint16 port) {
    test::ModuleRecord m;
    m.local = local;
    m.posicao = pos;
    m.porta = QString::number(port);
    return m;
}

// This counts event rows whose `Tipo_evento` is exactly "Desconexão". Other event types and other
// spellings are not counted.
int disconnectionRecords(const test::DataFolder& folder) {
    int n = 0;
    for (const QVariantMap& row : folder.rows(kEventosTable))
        if (row.value(col::Tipo_evento).toString() == QStringLiteral("Desconexão")) ++n;
    return n;
}

}  // namespace

// `QTest::addColumn<How>` and `QFETCH(How, …)` need `How` registered as a metatype.
Q_DECLARE_METATYPE(How)

class TstAccessPassword : public QObject {
    Q_OBJECT

private slots:
    void dialogLooks() {
        Panel panel;
        AccessPasswordDialog& dlg = panel.dialog();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("SENHA"));
        QCOMPARE(dlg.size(), QSize(222, 184));
        // The dialog keeps a custom frame without close, min/max, help or system-menu buttons.
        // Leaving it therefore goes through its own buttons, Escape or a programmatic close.
        QVERIFY(dlg.windowFlags() & Qt::CustomizeWindowHint);
        QVERIFY(!(dlg.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                       Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint)));
        QCOMPARE(dlg.Label1->text(), QStringLiteral("Senha de acesso:"));
        QCOMPARE(dlg.Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.Edit1->maxLength(), 12);
        QCOMPARE(dlg.Button1->text(), QStringLiteral("Ok"));
        QCOMPARE(dlg.Button2->text(), QStringLiteral("Sair"));

        // Shown again, it starts empty with the focus in the field.
        dlg.Edit1->setText(QStringLiteral("left over"));
        // The "not shown" start value makes the check below fail if the callback never ran.
        QString textOnShow = QStringLiteral("not shown");
        bool focusOnShow = false;
        whenShown(dlg, [&] {
            textOnShow = dlg.Edit1->text();
            focusOnShow = dlg.focusWidget() == dlg.Edit1;
            answer(dlg, QString(), How::Sair);
        });
        panel.config().ConfigurarClick();
        QCOMPARE(textOnShow, QString());
        QVERIFY(focusOnShow);
    }

    void refusedOrLeft_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<How>("how");
        // A wrong password shows its box with a kind that depends on how it was confirmed. Ok
        // gives a plain box, and Enter gives an information box.
        QTest::addColumn<int>("box");  // -1: none, else the MessageKind of "Senha INCORRETA !"
        const int plain = int(MessageKind::Plain), info = int(MessageKind::Information);
        QTest::newRow("wrong with Ok: plain box") << "1234"
                                                  << "4321" << How::Ok << plain;
        QTest::newRow("wrong with Enter: information box") << "1234"
                                                           << "12345" << How::Enter << info;
        QTest::newRow("other letter case is wrong") << "Segredo"
                                                    << "segredo" << How::Ok << plain;
        // The field keeps at most 12 characters, so the 13-character stored password can never be
        // matched. It is refused like any other wrong password.
        QTest::newRow("a stored password above 12 characters cannot be typed") << "1234567890123"
                                                                               << "1234567890123" << How::Ok << plain;
        QTest::newRow("Sair") << "1234"
                              << "1234" << How::Sair << -1;
        QTest::newRow("Escape is Sair, also with the right password typed") << "1234"
                                                                            << "1234" << How::Escape << -1;
        QTest::newRow("closing the window is Sair") << "1234"
                                                    << "1234" << How::Close << -1;
    }
    void refusedOrLeft() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(How, how);
        QFETCH(int, box);
        Panel panel(stored);
        TQLM_Mobile& w = *panel.w;
        const QSize before = w.size();
        // Without this precondition, the unchanged-size check below could not tell a refusal from
        // a resize to the configuration size.
        QVERIFY(before != QSize(580, 540));

        enterConfig(panel, typed, how);

        QVERIFY(!panel.dialog().isVisible());
        QCOMPARE(w.TabControl1->currentIndex(), 0);
        QVERIFY(!w.state().Em_configurar);
        QCOMPARE(w.size(), before);
        // A refusal leaves `Largura_form` and `Altura_form` equal to the window's current size.
        QCOMPARE(w.state().Largura_form, before.width());
        QCOMPARE(w.state().Altura_form, before.height());
        QVERIFY(w.ComboBox2->isEnabled());
        QVERIFY(!panel.config().messages().TimerMensagem->isActive());
        if (box < 0) {
            QVERIFY(panel.rec.entries.empty());
        } else {
            QCOMPARE(panel.rec.entries.size(), size_t(1));
            QCOMPARE(int(panel.rec.entries[0].kind), box);
            QCOMPARE(panel.rec.entries[0].text, QStringLiteral("Senha INCORRETA !"));
        }
    }

    void accepted_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<How>("how");
        QTest::newRow("Ok") << "1234"
                            << "1234" << How::Ok;
        QTest::newRow("Enter") << "S3nh@ F0rte"
                               << "S3nh@ F0rte" << How::Enter;
        QTest::newRow("an empty stored password takes an empty field") << ""
                                                                       << "" << How::Ok;
    }
    void accepted() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(How, how);
        Panel panel(stored);
        TQLM_Mobile& w = *panel.w;
        ConfigTab& c = panel.config();
        const QSize before = w.size();
        // Leftovers of an earlier visit that the entry state must clear.
        c.locations().Edit2->setText(QStringLiteral("10.0.0.1"));
        c.io().Edit4->setText(QStringLiteral("NOME"));
        c.io().ChkSom->setChecked(true);
        w.state().OnCombo = true;

        enterConfig(panel, typed, how);

        QVERIFY(panel.rec.entries.empty());  // nothing was connected: no box
        QVERIFY(!panel.dialog().isVisible());
        QCOMPARE(w.TabControl1->currentIndex(), 1);
        QVERIFY(w.state().Em_configurar);
        QCOMPARE(w.size(), QSize(580, 540));
        // The window grows to 580×540, while `Largura_form` and `Altura_form` keep the size it had
        // before entering configuration.
        QCOMPARE(w.state().Largura_form, before.width());
        QCOMPARE(w.state().Altura_form, before.height());
        // The entry state.
        QVERIFY(!w.ComboBox2->isEnabled());
        QVERIFY(c.locations().ImgDelete->isEnabled());
        QVERIFY(c.locations().ImgNovo->isEnabled());
        QVERIFY(!c.io().ImgGrava->isEnabled());
        for (QLineEdit* e : {c.locations().EditLocal, c.locations().Edit2, c.locations().Edit6, c.locations().Edit3,
                             c.locations().EditSenhaConecta}) {
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
            QVERIFY2(!e->isEnabled(), qPrintable(e->objectName()));
        }
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 0);
        QVERIFY(!c.locations().ComboBoxPosicao->isEnabled());
        QVERIFY(!c.io().ComboBox1->isHidden());
        QVERIFY(!c.io().LabelSel->isHidden());
        QCOMPARE(c.io().LabelSel->text(), QStringLiteral("Selecione E/S:"));
        QVERIFY(!c.io().ComboBox1->isEnabled());
        QCOMPARE(c.io().ComboBox1->currentIndex(), 0);
        QVERIFY(!c.io().ChkPulsoNF->isChecked());
        QVERIFY(!c.io().ChkSom->isChecked());
        QVERIFY(c.io().Edit4->text().isEmpty());
        for (QWidget* v :
             std::initializer_list<QWidget*>{c.io().Edit4, c.io().LabelNome, c.io().ChkPulsoNF, c.io().ChkSom,
                                             c.io().Edit5, c.io().LabelTempo, c.io().Labelms})
            QVERIFY2(v->isHidden(), qPrintable(v->objectName()));
        QVERIFY(!w.state().OnCombo);
        QVERIFY(!w.state().Mudado_Local);
        QCOMPARE(c.locations().ComboBoxLocal->currentIndex(), 0);
        QVERIFY(c.locations().ComboBoxLocal->isEnabled());
        QVERIFY(!c.hasRecordBeingEdited());
        // The message timer runs only after a successful entry. The refusal cases check that it
        // stays inactive.
        QVERIFY(c.messages().TimerMensagem->isActive());

        // While configuring, another click on CONFIGURAR does nothing (no dialog, no resize).
        bool dialogShown = false;
        // If a second dialog did open, its loop would block `ConfigurarClick`. This timer then
        // fires inside that loop, records the dialog and closes it, so the test reports the
        // failure instead of hanging.
        QTimer::singleShot(50, &panel.dialog(), [&] {
            dialogShown = panel.dialog().isVisible();
            if (dialogShown) panel.dialog().done(QDialog::Rejected);
        });
        c.ConfigurarClick();
        // If `ConfigurarClick` returned at once, this wait still gives the 50 ms timer time to
        // fire, so the check below sees its answer.
        QTest::qWait(100);
        QVERIFY(!dialogShown);
        QCOMPARE(w.state().Largura_form, before.width());
    }

    void acceptedDisconnectsEveryModule_data() {
        QTest::addColumn<QList<int>>("connectedPositions");
        QTest::newRow("two connected modules, one box") << QList<int>{2, 9};
        QTest::newRow("none connected, no box") << QList<int>{};
    }
    void acceptedDisconnectsEveryModule() {
        QFETCH(QList<int>, connectedPositions);
        // One simulated module is made for each of the three records. Each module answers on its
        // own port, which is given to the matching record.
        test::Simulator sim({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        // Position 5 has a module record but stays disconnected.
        Panel panel(QStringLiteral("1234"), {module(QStringLiteral("Casa"), QStringLiteral("02"), sim.port(0)),
                                             module(QStringLiteral("Loja"), QStringLiteral("09"), sim.port(1)),
                                             module(QStringLiteral("Sitio"), QStringLiteral("05"), sim.port(2))});
        LinkController& link = panel.w->link();
        for (int p : connectedPositions) {
            link.connectClick(p);
            QVERIFY(link.isConnected(p));
        }
        // The baseline is zero, so the count after entry is exactly the disconnections caused by
        // accepting the password.
        QCOMPARE(disconnectionRecords(panel.folder), 0);

        enterConfig(panel, QStringLiteral("1234"), How::Ok);

        for (int p = 1; p <= kPositions; ++p) {
            QVERIFY(!link.isConnected(p));
            QVERIFY(!link.pollTimer(p).isActive());
        }
        // One disconnection record is written per connected module, for example 2 for positions 2
        // and 9. Position 5, never connected, adds none.
        QCOMPARE(disconnectionRecords(panel.folder), int(connectedPositions.size()));
        if (connectedPositions.isEmpty()) {
            QVERIFY(panel.rec.entries.empty());
        } else {
            // However many modules were connected, a single information box announces the
            // disconnection. When none were connected, no box appears.
            QCOMPARE(panel.rec.texts(), QStringList{test::texto::kAllDisconnected});
            QCOMPARE(panel.rec.entries[0].kind, MessageKind::Information);
        }
        QVERIFY(panel.w->state().Em_configurar);
        QCOMPARE(panel.w->TabControl1->currentIndex(), 1);
    }
};

// Builds the application object, runs every private slot and its data rows, and returns the
// failure count as the exit code. The moc include below is needed because the `Q_OBJECT` class
// lives in this .cpp file.
QTEST_MAIN(TstAccessPassword)
#include "tst_accesspassword.moc"
