// The configuration tab as the operator drives it: the main window shown, the
// tab and the buttons clicked with the mouse at their centre, the lists opened
// with a mouse press and an item clicked in their popup, text typed key by key,
// the real message boxes answered with a key. Checked by what the window shows
// and what the database file holds.

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "core/datafolder.h"
#include "core/state.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/messagebox.h"
#include "dialogs/timedmessages.h"
#include "storage/modulerecords.h"
#include "support/boxwatcher.h"
#include "support/operatortexts.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace r2t6;

namespace {

const QString kInserted = QStringLiteral(
    "Cadastro inserido com sucesso!\n\nClique no campo abaixo para configurar as Entradas e Saídas. \n"
    "Para salvar cada parâmetro clique em \"GRAVAR VALOR\". ");
const QString kUpdated = QStringLiteral(
    "Cadastro atualizado com sucesso!\n\nClique no campo abaixo para configurar as Entradas e Saídas. \n"
    "Para salvar cada parâmetro clique em \"GRAVAR VALOR\". ");
const QString kReservedName = QStringLiteral("O nome \"zerar\" é reservado. Escolha outro nome para o local.");
const QString kNoSettings = QStringLiteral(
    "O banco de dados %1 não tem a linha de configurações. O cadastro não foi gravado.\nFeche o painel e "
    "restaure uma cópia de segurança do arquivo.");

test::ModuleRecord rec(const QString& local, const QString& pos) {
    test::ModuleRecord m;
    m.local = local;
    m.posicao = pos;
    return m;
}

// The widget that a click at the centre of `w` reaches in its shown window.
QWidget* underCentre(QWidget* w) {
    QWidget* win = w->window();
    return win->childAt(w->mapTo(win, w->rect().center()));
}

bool click(QWidget* w) {
    QWidget* under = underCentre(w);
    if (!w->isVisible() || !under || (under != w && !w->isAncestorOf(under))) {
        qWarning() << w->objectName() << "is not under its centre:" << under;
        return false;
    }
    QWidget* win = w->window();
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(win, w->mapTo(win, w->rect().center())));
    return true;
}

// Opens the list with a mouse press and clicks the item in its popup.
bool choose(QComboBox* combo, const QString& text) {
    if (!click(combo)) return false;
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) {
        qWarning() << combo->objectName() << "did not open";
        return false;
    }
    const int row = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        qWarning() << text << "is not in" << combo->objectName();
        combo->hidePopup();
        return false;
    }
    const QModelIndex index = combo->model()->index(row, combo->modelColumn());
    view->scrollTo(index);
    // The list ignores a release that comes too soon after it opened; under load
    // a click can still fall in that time, and the operator clicks again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        if (QTest::qWaitFor([view] { return !view->isVisible(); }, 500)) return true;
    }
    qWarning() << combo->objectName() << "stayed open";
    combo->hidePopup();
    return false;
}

// Clicks the field, selects what it holds and types over it.
bool type(QLineEdit* edit, const QString& text) {
    if (!click(edit)) return false;
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    if (edit->text() != text) qWarning() << edit->objectName() << "holds" << edit->text();
    return edit->text() == text;
}

// The panel shown, entered into CONFIGURAR through the tab and the access password.
struct Operator {
    explicit Operator(const QList<test::ModuleRecord>& modules = {}, bool settingsRow = true) {
        for (const auto& m : modules) folder.addModule(m);
        if (!settingsRow)
            folder.exec(QStringLiteral("DELETE FROM Bd_Valores WHERE rowid = (SELECT MIN(rowid) FROM Bd_Valores)"));
        w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
    }
    ConfigTab& c() { return w->configTab(); }
    QList<QVariantMap> rows() const { return folder.rows(kValoresTable); }

    bool enter(const QString& password = QStringLiteral("1234")) {
        AccessPasswordDialog& dlg = c().accessDialog();
        bool answered = false;
        test::whenModalOpens([&dlg, &answered, password](QWidget*) {
            QTest::keyClicks(dlg.Edit1, password);
            QTest::keyClick(dlg.Edit1, Qt::Key_Return);
            answered = true;
        });
        QTabBar* bar = w->TabControl1->tabBar();
        const QPoint at = bar->tabRect(1).center();
        QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        if (!QTest::qWaitFor([this, &answered] { return answered && !c().accessDialog().isVisible(); }, 5000)) {
            qWarning() << "access dialog: answered" << answered << "visible" << c().accessDialog().isVisible();
            return false;
        }
        c().messages().stopHint();                      // the delayed hint has tests of its own
        if (!w->isActiveWindow()) w->activateWindow();  // the window system hands the focus back
        const bool active = QTest::qWaitForWindowActive(w.get());
        if (!active) qWarning() << "not active; active window:" << QApplication::activeWindow();
        return active;
    }

    // INSERIR NOVO, the fields typed and the position chosen; not yet saved.
    bool prepare(const QString& local, const QString& pos, const QString& ns = QStringLiteral("12345")) {
        return click(c().locations().ImgNovo) && type(c().locations().EditLocal, local) &&
               choose(c().locations().ComboBoxPosicao, pos) &&
               type(c().locations().Edit2, QStringLiteral("127.0.0.1")) &&
               type(c().locations().Edit6, QStringLiteral("5000")) && type(c().locations().Edit3, ns);
    }
    // Whether the item editor shows the values of `item` with GRAVAR VALOR available.
    bool itemShown() const {
        ConfigTab& t = w->configTab();
        return t.io().Edit4->isVisible() && t.io().ChkPulsoNF->isVisible() && t.io().ImgGrava->isEnabled();
    }

    test::DataFolder folder;
    MessageBoxSink real;
    ScopedMessageSink sink{&real};
    test::BoxWatcher boxes;  // answers each box with the Enter key, as the operator would
    std::unique_ptr<TQLM_Mobile> w;
};

}  // namespace

class TstConfigInput : public QObject {
    Q_OBJECT

private slots:
    // Inserting by mouse and keys, then configuring the new record's items by
    // choosing them in "Selecione E/S:" and storing them with GRAVAR VALOR.
    void insertThenConfigureItems() {
        Operator op({rec(QStringLiteral("Outro"), QStringLiteral("02"))});
        const QVariantMap outro = op.rows()[1];
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        QVERIFY(op.prepare(QStringLiteral("Sala"), QStringLiteral("03")));
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Inserir"));
        QVERIFY(click(c.locations().ButtonConfirma));
        QTRY_COMPARE(op.boxes.texts(), QStringList{kInserted});
        QCOMPARE(op.rows().size(), 3);
        QCOMPARE(op.rows().last().value(col::Local).toString(), QStringLiteral("Sala"));
        QCOMPARE(op.rows().last().value(col::Posicao_tela).toString(), QStringLiteral("03"));
        QVERIFY(!c.locations().ButtonConfirma->isEnabled());
        QVERIFY(!c.locations().EditLocal->isEnabled());
        QVERIFY(c.io().ComboBox1->isEnabled());
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("Sala"));  // the fields keep their texts

        // The box hands the keyboard back to the panel, as it was before the box.
        QTRY_VERIFY(op.w->isActiveWindow());
        // As the box says: click the field below and choose an item.
        QVERIFY(choose(c.io().ComboBox1, QStringLiteral("ENTRADA 2")));
        QCOMPARE(c.io().ComboBox1->currentText(), QStringLiteral("ENTRADA 2"));
        QVERIFY(op.itemShown());
        QCOMPARE(c.io().ChkPulsoNF->text(), QStringLiteral("NaNf"));
        QVERIFY(c.io().ChkSom->isVisible());
        QVERIFY(!c.io().Edit5->isVisible());
        QVERIFY(type(c.io().Edit4, QStringLiteral("porta")));
        QVERIFY(click(c.io().ChkSom));
        QVERIFY(click(c.io().ImgGrava));
        QVariantMap row = op.rows().last();
        QCOMPARE(row.value(col::inputName(2)).toString(), QStringLiteral("PORTA"));
        QCOMPARE(row.value(col::inputSound(2)).toLongLong(), 1);
        QCOMPARE(row.value(col::inputNaNf(2)).toLongLong(), 0);
        QCOMPARE(c.io().ComboBox1->currentIndex(), 0);
        QVERIFY(c.io().ComboBox1->hasFocus());

        // The next item straight away, from the focused selector.
        QVERIFY(choose(c.io().ComboBox1, QStringLiteral("SAÍDA 3")));
        QVERIFY(op.itemShown());
        QCOMPARE(c.io().Edit5->text(), QStringLiteral("0,1"));
        QVERIFY(click(c.io().ChkPulsoNF));
        QVERIFY(type(c.io().Edit5, QStringLiteral("2,5")));
        QVERIFY(click(c.io().ImgGrava));
        row = op.rows().last();
        QCOMPARE(row.value(col::outputPulse(3)).toLongLong(), 1);
        QCOMPARE(row.value(col::outputPulseTime(3)).toLongLong(), 25);
        QCOMPARE(op.rows()[1], outro);  // the other record untouched
        QCOMPARE(op.boxes.texts().size(), 1);
    }

    // Loading a location, changing it by keys, saving; then its items are
    // configured the same way as after an insertion.
    void changeThenConfigureItems() {
        test::ModuleRecord sala = rec(QStringLiteral("Sala"), QStringLiteral("03"));
        sala.en[0] = QStringLiteral("PORTA");
        Operator op({rec(QStringLiteral("Outro"), QStringLiteral("02")), sala});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("Sala"));
        QCOMPARE(c.locations().ComboBoxPosicao->currentText(), QStringLiteral("03"));
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Gravar"));
        QVERIFY(c.locations().EditLocal->isEnabled());
        QVERIFY(type(c.locations().EditLocal, QStringLiteral("Cozinha")));
        QVERIFY(choose(c.locations().ComboBoxPosicao, QStringLiteral("05")));
        QVERIFY(click(c.locations().ButtonConfirma));
        QTRY_COMPARE(op.boxes.texts(), QStringList{kUpdated});
        QCOMPARE(op.rows().size(), 3);
        QCOMPARE(op.rows()[2].value(col::Local).toString(), QStringLiteral("Cozinha"));
        QCOMPARE(op.rows()[2].value(col::Posicao_tela).toString(), QStringLiteral("05"));
        QCOMPARE(op.rows()[1].value(col::Local).toString(), QStringLiteral("Outro"));

        QVERIFY(choose(c.io().ComboBox1, QStringLiteral("ENTRADA 1")));
        QVERIFY(op.itemShown());
        QCOMPARE(c.io().Edit4->text(), QStringLiteral("PORTA"));
        QVERIFY(type(c.io().Edit4, QStringLiteral("portao")));
        QVERIFY(click(c.io().ImgGrava));
        QCOMPARE(op.rows()[2].value(col::inputName(1)).toString(), QStringLiteral("PORTAO"));
    }

    // The refusals of the save, each with its box and nothing stored.
    void saveRefusals_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("box");
        QTest::newRow("four-digit serial") << QStringLiteral("1234") << QStringLiteral("03") << test::texto::kSerial;
        QTest::newRow("no position") << QStringLiteral("12345") << QString() << test::texto::kFillAll;
    }
    void saveRefusals() {
        QFETCH(QString, serial);
        QFETCH(QString, position);
        QFETCH(QString, box);
        Operator op({rec(QStringLiteral("Outro"), QStringLiteral("02"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        const QList<QVariantMap> before = op.rows();
        QVERIFY(click(c.locations().ImgNovo));
        QVERIFY(type(c.locations().EditLocal, QStringLiteral("Sala")));
        if (!position.isEmpty()) QVERIFY(choose(c.locations().ComboBoxPosicao, position));
        QVERIFY(type(c.locations().Edit2, QStringLiteral("127.0.0.1")));
        QVERIFY(type(c.locations().Edit6, QStringLiteral("5000")));
        QVERIFY(type(c.locations().Edit3, serial));
        QVERIFY(click(c.locations().ButtonConfirma));
        QTRY_COMPARE(op.boxes.texts(), QStringList{box});
        QCOMPARE(op.rows(), before);
        QVERIFY(c.locations().ButtonConfirma->isEnabled());
        QVERIFY(!c.io().ComboBox1->isEnabled());
    }

    // A position held by another record is refused in the timed label.
    void positionTaken() {
        Operator op({rec(QStringLiteral("Outro"), QStringLiteral("02"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        QVERIFY(click(c.locations().ImgNovo));
        QVERIFY(choose(c.locations().ComboBoxPosicao, QStringLiteral("04")));
        QVERIFY(choose(c.locations().ComboBoxPosicao, QStringLiteral("02")));
        QCOMPARE(c.locations().LabelMsg->text(), QStringLiteral("Já existe outro módulo colocado na posição 02 !"));
        QCOMPARE(c.locations().ComboBoxPosicao->currentText(), QStringLiteral("04"));
        QVERIFY(op.boxes.texts().isEmpty());
    }

    // "zerar" in the name field arms the clearing command: no location may be
    // saved so named, neither a new one nor a loaded one renamed.
    void reservedNameRefused_data() {
        QTest::addColumn<QString>("load");  // location loaded first; empty: INSERIR NOVO
        QTest::newRow("new location") << QString();
        QTest::newRow("loaded location renamed") << QStringLiteral("Outro");
    }
    void reservedNameRefused() {
        QFETCH(QString, load);
        Operator op({rec(QStringLiteral("Outro"), QStringLiteral("02"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        const QList<QVariantMap> before = op.rows();
        if (load.isEmpty()) {
            QVERIFY(op.prepare(QStringLiteral("zerar"), QStringLiteral("03")));
        } else {
            QVERIFY(choose(c.locations().ComboBoxLocal, load));
            QVERIFY(type(c.locations().EditLocal, QStringLiteral("zerar")));
        }
        QVERIFY(click(c.locations().ButtonConfirma));
        QCOMPARE(c.locations().LabelMsg->text(), kReservedName);
        QCOMPARE(op.rows(), before);
        QVERIFY(op.boxes.texts().isEmpty());
        QVERIFY(c.locations().ButtonConfirma->isEnabled());  // another name can be typed and saved
        QVERIFY(!op.w->TimerFechar->isActive());
    }

    // A record named "zerar" in an older file, chosen in the list: INSERIR NOVO
    // is a plain INSERIR NOVO. Only the word typed by the operator arms the command.
    void loadedNameDoesNotArmTheClearingCommand_data() {
        QTest::addColumn<QString>("typed");  // typed over the loaded name; empty: nothing
        QTest::addColumn<bool>("clears");
        QTest::newRow("name as loaded") << QString() << false;
        QTest::newRow("word typed over it") << QStringLiteral("zerar") << true;
    }
    void loadedNameDoesNotArmTheClearingCommand() {
        QFETCH(QString, typed);
        QFETCH(bool, clears);
        Operator op(
            {rec(QStringLiteral("zerar"), QStringLiteral("02")), rec(QStringLiteral("Sala"), QStringLiteral("03"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        const QList<QVariantMap> before = op.rows();
        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("zerar")));
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("zerar"));
        if (!typed.isEmpty()) QVERIFY(type(c.locations().EditLocal, typed));
        QVERIFY(click(c.locations().ImgNovo));
        if (clears) {
            QTRY_COMPARE(op.boxes.texts(), QStringList{test::texto::kClosing});
            QCOMPARE(op.rows().size(), 1);
            QVERIFY(op.w->TimerFechar->isActive());
            op.w->TimerFechar->stop();
            return;
        }
        QCOMPARE(op.rows(), before);
        QVERIFY(op.boxes.texts().isEmpty());
        QVERIFY(!op.w->TimerFechar->isActive());
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Inserir"));
        QVERIFY(c.locations().EditLocal->text().isEmpty());
        QVERIFY(c.locations().EditLocal->isEnabled());
    }

    // APAGAR deletes the loaded record; with no location chosen it does nothing.
    void deleteByMouse() {
        Operator op(
            {rec(QStringLiteral("Outro"), QStringLiteral("02")), rec(QStringLiteral("Sala"), QStringLiteral("03"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        const QList<QVariantMap> before = op.rows();
        QVERIFY(click(c.locations().ImgDelete));  // nothing chosen
        QCOMPARE(op.rows(), before);
        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QVERIFY(click(c.locations().ImgDelete));
        QCOMPARE(op.rows().size(), 2);
        QCOMPARE(op.rows()[1].value(col::Local).toString(), QStringLiteral("Outro"));
        QCOMPARE(c.locations().ComboBoxLocal->currentIndex(), 0);
        QCOMPARE(c.locations().ComboBoxLocal->count(), 2);
        QVERIFY(!c.io().ComboBox1->isVisible());
        QVERIFY(op.boxes.texts().isEmpty());
    }

    // The refusals of the other actions: the selector before any record, the
    // blank location, INSERIR NOVO once the time field was entered, a change
    // with a short serial.
    void otherRefusals() {
        Operator op(
            {rec(QStringLiteral("Outro"), QStringLiteral("02")), rec(QStringLiteral("Sala"), QStringLiteral("03"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        const QList<QVariantMap> before = op.rows();
        QVERIFY(!c.io().ComboBox1->isEnabled());
        QVERIFY(click(c.io().ComboBox1));
        QTest::qWait(50);
        QVERIFY(!c.io().ComboBox1->view()->isVisible());
        QVERIFY(!c.io().ImgGrava->isEnabled());

        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QVERIFY(c.io().ComboBox1->isEnabled());
        QVERIFY(choose(c.locations().ComboBoxLocal, QString()));  // the blank item edits nothing
        QVERIFY(!c.io().ComboBox1->isEnabled());

        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QVERIFY(type(c.locations().Edit3, QStringLiteral("12")));
        QVERIFY(click(c.locations().ButtonConfirma));
        QTRY_COMPARE(op.boxes.texts(), QStringList{test::texto::kSerial});
        QTRY_VERIFY(c.locations().Edit3->hasFocus());
        QCOMPARE(op.rows(), before);

        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QVERIFY(choose(c.io().ComboBox1, QStringLiteral("SAÍDA 2")));
        QVERIFY(click(c.io().Edit5));
        QVERIFY(!c.locations().ImgNovo->isEnabled());
        QVERIFY(click(c.locations().ImgNovo));  // disabled: nothing is prepared
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Gravar"));
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("Sala"));
        QCOMPARE(op.rows(), before);
        QCOMPARE(op.boxes.texts().size(), 1);
    }

    // GRAVAR VALOR with no item chosen stores nothing.
    void storeWithoutItem() {
        Operator op({rec(QStringLiteral("Sala"), QStringLiteral("03"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QVERIFY(choose(c.io().ComboBox1, QStringLiteral("SAÍDA 1")));
        QVERIFY(type(c.io().Edit4, QStringLiteral("luz")));
        QVERIFY(click(c.io().ImgGrava));
        QCOMPARE(op.rows()[1].value(col::outputName(1)).toString(), QStringLiteral("LUZ"));
        const QList<QVariantMap> stored = op.rows();
        QVERIFY(type(c.io().Edit4, QStringLiteral("outra")));  // the selector is blank again
        QVERIFY(click(c.io().ImgGrava));
        QCOMPARE(op.rows(), stored);
    }

    // Without a settings row a save would put the module where every reader
    // expects the settings: refused, nothing stored.
    void saveWithoutSettingsRow() {
        Operator op({}, false);
        QTRY_COMPARE(op.boxes.texts().size(), 1);  // start-up says the row is missing
        QVERIFY(op.enter(QString()));
        QVERIFY(op.prepare(QStringLiteral("Sala"), QStringLiteral("03")));
        QVERIFY(click(op.c().locations().ButtonConfirma));
        QTRY_COMPARE(op.boxes.texts().size(), 2);
        QCOMPARE(op.boxes.texts()[1], kNoSettings.arg(databasePath(op.folder.path())));
        QVERIFY(op.rows().isEmpty());
        QVERIFY(!op.c().io().ComboBox1->isEnabled());
    }

    // After the list is refreshed, choosing the location that was loaded
    // loads it again: unsaved edits are discarded, the fields enabled.
    void chooseLoadedLocationAgain() {
        Operator op(
            {rec(QStringLiteral("Outro"), QStringLiteral("02")), rec(QStringLiteral("Sala"), QStringLiteral("03"))});
        QVERIFY(op.enter());
        ConfigTab& c = op.c();
        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QVERIFY(type(c.locations().EditLocal, QStringLiteral("Rascunho")));
        QVERIFY(choose(c.io().ComboBox1, QStringLiteral("ENTRADA 1")));  // disables the record fields
        QVERIFY(!c.locations().EditLocal->isEnabled());
        QVERIFY(choose(c.locations().ComboBoxLocal, QStringLiteral("Sala")));
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("Sala"));
        QVERIFY(c.locations().EditLocal->isEnabled());
        QVERIFY(c.locations().ButtonConfirma->isEnabled());
        QCOMPARE(c.io().ComboBox1->currentIndex(), 0);
        QVERIFY(op.boxes.texts().isEmpty());
    }
};

QTEST_MAIN(TstConfigInput)
#include "tst_configinput.moc"
