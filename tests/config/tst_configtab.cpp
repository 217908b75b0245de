// The configuration tab, driven through the real main window and a real
// database file: location records (load, position check, save, delete, the
// clearing command) and the input/output editor (load, time field, store).

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/timedmessages.h"
#include "link/linkcontroller.h"
#include "panel/controlpanel.h"
#include "storage/modulerecords.h"
#include "support/operatortexts.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace r2t6;

namespace {

// The exact text of the box after an insertion. The recorder's texts are compared whole, so the
// "\r" breaks and the trailing spaces must match character for character.
const QString kInserted = QStringLiteral(
    "Cadastro inserido com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \r"
    "Para salvar cada parâmetro clique em \"GRAVAR VALOR\". ");
// The same box after a loaded record is saved again; only the opening sentence differs from
// kInserted.
const QString kUpdated = QStringLiteral(
    "Cadastro atualizado com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \r"
    "Para salvar cada parâmetro clique em \"GRAVAR VALOR\". ");
// Refusal for a port that is not an integer from 1 to 65535. The saveChecks rows give it for 0,
// 65536, "50x0" and "1;DRO", and accept 65535.
const QString kPort = QStringLiteral("A porta deve ser um número de 1 a 65535.");
// Box for an action that needs a record being edited when none is.
// withoutARecordNothingElseIsTouched expects it three times.
const QString kNoRecord = QStringLiteral(
    "Nenhum local em edição.\rSelecione um local ou clique em INSERIR NOVO para cadastrar um novo local.");

// Builds the timed-label text for a position held by another record. For example, taken("02") ends
// in "posição 02 !". The item is given as listed, with its leading zero, even where the stored
// record holds "3".
QString taken(const QString& item) {
    return QStringLiteral("Já existe outro módulo colocado na posição ") + item + " !";
}

// A module record with only the name, position and address set; every other field keeps the
// ModuleRecord defaults. The address defaults to loopback, so nothing is reached unless a test
// asks for it.
test::ModuleRecord rec(const QString& local, const QString& pos, const QString& ip = QStringLiteral("127.0.0.1")) {
    test::ModuleRecord m;
    m.local = local;
    m.posicao = pos;
    m.ip = ip;
    return m;
}

// A panel with its module records, past the access password, on the CONFIGURAR tab.
struct Editor {
    // Records are written to the database file before the window is built, so the window finds
    // them when it reads the file.
    explicit Editor(const QList<test::ModuleRecord>& modules = {}) {
        for (const auto& m : modules) folder.addModule(m);
        w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
        // The window is prepared with FormShow but never shown, so these tests call slots and set
        // values directly instead of clicking.
        w->FormShow();
        // The access dialog is modal: ConfigurarClick does not return until it is answered. The
        // answer must therefore come from a timer that fires inside the dialog's own event loop.
        AccessPasswordDialog& dlg = c().accessDialog();
        auto* poll = new QTimer(&dlg);
        poll->setInterval(5);
        // The timer is stopped before any key is sent, so the events processed by keyClicks cannot
        // fire it a second time.
        QObject::connect(poll, &QTimer::timeout, &dlg, [poll, &dlg] {
            if (!dlg.isVisible()) return;
            poll->stop();
            QTest::keyClicks(dlg.Edit1, QStringLiteral("1234"));
            QTest::mouseClick(dlg.Button1, Qt::LeftButton);
        });
        poll->start();
        // This returns only after the dialog has closed, which the timer above brings about.
        c().ConfigurarClick();
        // Deleting the timer ends it even if the dialog never appeared and the timer is still
        // polling.
        delete poll;
        c().messages().stopHint();  // the delayed hint has tests of its own
        // Any boxes from start-up are dropped, so each test sees only the boxes its own actions
        // raise.
        boxes.clear();
    }
    ConfigTab& c() { return w->configTab(); }
    // The rows are read straight from the database file in table order. Row 0 is the settings row
    // and the modules follow, which is why tests look at rows[1] and rows[2].
    QList<QVariantMap> rows() const { return folder.rows(kValoresTable); }

    // What the operator does: press on the list (it refreshes), then pick an entry.
    void chooseLocation(int index) {
        // The mouse-down handler refreshes the list from the file before the pick. The index
        // counts the blank first entry, so 1 is the first module listed.
        c().locations().ComboBoxLocalMouseDown();
        c().locations().ComboBoxLocal->setCurrentIndex(index);
    }
    // findText returns the first match, so with two records of one name this picks the first
    // entry. An absent name gives -1, which leaves no current item.
    void chooseLocation(const QString& local) {
        c().locations().ComboBoxLocalMouseDown();
        c().locations().ComboBoxLocal->setCurrentIndex(c().locations().ComboBoxLocal->findText(local));
    }
    // With mouse false no press comes first, as when the entry is picked with the keyboard.
    // positionCheck uses this to test which index a refusal falls back to. Index n is position n,
    // and 0 is blank.
    void choosePosition(int index, bool mouse = true) {
        if (mouse) c().locations().ComboBoxPosicaoMouseDown();
        c().locations().ComboBoxPosicao->setCurrentIndex(index);
    }
    // The selector's enter handler runs before the pick. Indexes 1 to 4 are ENTRADA 1 to 4, 5 to 8
    // are SAÍDA 1 to 4, and 0 is the blank entry.
    void chooseItem(int item) {
        c().io().ComboBox1Enter();
        c().io().ComboBox1->setCurrentIndex(item);
    }
    // Texts are set directly. Only the position goes through choosePosition, so its taken-position
    // check runs. An omitted connection password leaves that field empty.
    void fill(const QString& local, int pos, const QString& ip, const QString& porta, const QString& ns,
              const QString& senha = QString()) {
        c().locations().EditLocal->setText(local);
        choosePosition(pos);
        c().locations().Edit2->setText(ip);
        c().locations().Edit6->setText(porta);
        c().locations().Edit3->setText(ns);
        c().locations().EditSenhaConecta->setText(senha);
    }

    // Members are destroyed in reverse order. The window goes first, while the sink and the
    // database folder still exist; the sink is already installed while the window is being built.
    test::DataFolder folder;
    MessageRecorder boxes;
    ScopedMessageSink sink{&boxes};
    std::unique_ptr<TQLM_Mobile> w;
};

// Every column of `after` equals `before` except the listed ones.
bool onlyChanged(const QVariantMap& before, const QVariantMap& after, const QStringList& columns) {
    // Only the keys of `before` are checked, so a column present only in `after` passes. The first
    // differing column is named in a warning and ends the check.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (columns.contains(it.key())) continue;
        if (after.value(it.key()) != it.value()) {
            qWarning() << "column" << it.key() << "changed from" << it.value() << "to" << after.value(it.key());
            return false;
        }
    }
    return true;
}

}  // namespace

class TstConfigTab : public QObject {
    Q_OBJECT

private slots:
    // Checks the fixed layout: label texts found anywhere in the tab, field lengths, list contents
    // and button captions.
    void elements() {
        Editor e;
        ConfigTab& c = e.c();
        QStringList labels;
        // findChildren searches recursively, so the labels of both editors are collected into one
        // list.
        for (const QLabel* l : c.findChildren<QLabel*>()) labels << l->text();
        for (const char* text : {"Selecione local:", "Local - Posição na tela:", "IP / Dom - Porta:",
                                 "Núm. série (ID) - Senha:", "Selecione E/S:", "Nome:", "T:", "seg"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QCOMPARE(c.locations().EditLocal->maxLength(), 17);
        QCOMPARE(c.locations().Edit2->maxLength(), 32);
        QCOMPARE(c.locations().Edit6->maxLength(), 6);
        // Five characters, matching the serial rule in saveChecks, which refuses four digits or
        // any letter.
        QCOMPARE(c.locations().Edit3->maxLength(), 5);
        QCOMPARE(c.locations().EditSenhaConecta->maxLength(), 8);
        QCOMPARE(c.locations().EditSenhaConecta->echoMode(), QLineEdit::Password);
        QCOMPARE(c.io().Edit4->maxLength(), 15);
        QCOMPARE(c.io().Edit5->maxLength(), 6);
        QCOMPARE(c.io().Edit5->toolTip(), QStringLiteral("0,1s a 4,0s"));
        QStringList positions{QString()};
        // The number is padded to two digits, so 7 gives "07". With the blank first entry, the
        // list runs "", "01" up to "15".
        for (int p = 1; p <= 15; ++p) positions << QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
        QStringList items;
        for (int i = 0; i < c.locations().ComboBoxPosicao->count(); ++i)
            items << c.locations().ComboBoxPosicao->itemText(i);
        QCOMPARE(items, positions);
        items.clear();
        for (int i = 0; i < c.io().ComboBox1->count(); ++i) items << c.io().ComboBox1->itemText(i);
        // This order fixes the selector indexes used by chooseItem and by the ioItemLoadAndStore
        // rows.
        QCOMPARE(items, (QStringList{"", "ENTRADA 1", "ENTRADA 2", "ENTRADA 3", "ENTRADA 4", "SAÍDA 1", "SAÍDA 2",
                                     "SAÍDA 3", "SAÍDA 4"}));
        QCOMPARE(c.locations().ImgNovo->text(), QStringLiteral("INSERIR NOVO"));
        QCOMPARE(c.locations().ImgDelete->text(), QStringLiteral("APAGAR"));
        QCOMPARE(c.io().ImgGrava->text(), QStringLiteral("GRAVAR VALOR"));
        QCOMPARE(c.io().ChkSom->text(), QStringLiteral("Som"));
    }

    void locationList() {
        Editor e(
            {rec(QStringLiteral("Casa"), "01"), rec(QStringLiteral("Loja"), "02"), rec(QStringLiteral("Casa"), "03")});
        QComboBox* list = e.c().locations().ComboBoxLocal;
        e.c().locations().ComboBoxLocalMouseDown();
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->itemText(i);
            // Every entry carries the same font size and foreground colour; the colour is compared
            // as a whole ARGB value, alpha included.
            QCOMPARE(list->itemData(i, Qt::FontRole).value<QFont>().pointSize(), 20);
            QCOMPARE(list->itemData(i, Qt::ForegroundRole).value<QColor>().rgba(), 0xFF000080u);
        }
        // The settings row is never listed; table order; a blank first item.
        QCOMPARE(items, (QStringList{"", "Casa", "Loja", "Casa"}));
        // After the refresh the blank entry is current and nothing is loaded yet.
        QCOMPARE(list->currentIndex(), 0);

        // Two records with one name: either entry loads the first in table order.
        e.chooseLocation(3);
        // Entry 3 is the second "Casa", but the first Casa in table order is loaded: position "01"
        // (index 1) and row 1.
        QCOMPARE(e.c().locations().ComboBoxPosicao->currentIndex(), 1);
        QCOMPARE(e.c().placeBeingEdited(), 1);
        // A refresh keeps the entry shown and the record being edited.
        e.c().locations().ComboBoxLocalMouseDown();
        QCOMPARE(list->currentIndex(), 3);
        QCOMPARE(e.c().placeBeingEdited(), 1);
        // Loading and refreshing raise no box.
        QVERIFY(e.boxes.entries.empty());
    }

    // Each row fills the fields, saves, and gives the single box expected, the field that must get
    // the focus, and whether INSERIR NOVO is enabled again afterwards.
    void saveChecks_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");  // object name of the field that gets the focus, or empty
        QTest::addColumn<bool>("novoEnabled");
        const QString ip = QStringLiteral("10.1.1.5");
        // With every field empty the serial box comes, not the fill-all box, so the serial is
        // checked first.
        QTest::newRow("every field empty: the serial message first") << "" << 0 << ""
                                                                     << ""
                                                                     << "" << test::texto::kSerial << "Edit3" << false;
        QTest::newRow("serial of four") << "Casa" << 4 << ip << "5000"
                                        << "1234" << test::texto::kSerial << "Edit3" << false;
        QTest::newRow("serial with a letter") << "Casa" << 4 << ip << "5000"
                                              << "12a45" << test::texto::kSerial << "Edit3" << false;
        // Five characters but not all digits, so it falls under the serial rule.
        QTest::newRow("serial with SQL") << "Casa" << 4 << ip << "5000"
                                         << "1';--" << test::texto::kSerial << "Edit3" << false;
        QTest::newRow("position blank") << "Casa" << 0 << ip << "5000"
                                        << "12345" << test::texto::kFillAll << "" << true;
        QTest::newRow("location empty") << "" << 4 << ip << "5000"
                                        << "12345" << test::texto::kFillAll << "" << true;
        QTest::newRow("address empty") << "Casa" << 4 << ""
                                       << "5000"
                                       << "12345" << test::texto::kFillAll << "" << true;
        QTest::newRow("port empty") << "Casa" << 4 << ip << ""
                                    << "12345" << test::texto::kFillAll << "" << true;
        QTest::newRow("port with letters") << "Casa" << 4 << ip << "50x0"
                                           << "12345" << kPort << "Edit6" << true;
        // Non-empty, so it passes the fill-all check and is then refused by the port rule.
        QTest::newRow("port with SQL") << "Casa" << 4 << ip << "1;DRO"
                                       << "12345" << kPort << "Edit6" << true;
        QTest::newRow("port 0") << "Casa" << 4 << ip << "0"
                                << "12345" << kPort << "Edit6" << true;
        QTest::newRow("port 65536") << "Casa" << 4 << ip << "65536"
                                    << "12345" << kPort << "Edit6" << true;
        // "00000" is five digits and is accepted. 65535 is the highest port accepted.
        QTest::newRow("complete, no connection password") << "Casa" << 4 << ip << "65535"
                                                          << "00000" << kInserted << "" << true;
    }
    void saveChecks() {
        QFETCH(QString, local);
        QFETCH(int, pos);
        QFETCH(QString, ip);
        QFETCH(QString, porta);
        QFETCH(QString, ns);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, novoEnabled);
        // One existing record, so a successful insert becomes rows[2] after the settings row and
        // Loja.
        Editor e({rec(QStringLiteral("Loja"), "01")});
        ConfigTab& c = e.c();
        c.locations().ImgNovoClick();
        e.fill(local, pos, ip, porta, ns);
        c.io().Edit3Enter();  // focusing the time field earlier disabled INSERIR NOVO
        // Confirms that the lock really took effect before the save is tried.
        QVERIFY(!c.locations().ImgNovo->isEnabled());
        const QList<QVariantMap> before = e.rows();

        c.locations().ButtonConfirma->click();

        // Exactly one box for every row, success included.
        QCOMPARE(e.boxes.texts(), QStringList{message});
        QCOMPARE(e.boxes.entries[0].kind, MessageKind::Information);
        QCOMPARE(c.locations().ImgNovo->isEnabled(), novoEnabled);
        // focusWidget may be null; that case compares as an empty name.
        if (!focus.isEmpty()) QCOMPARE(e.w->focusWidget() ? e.w->focusWidget()->objectName() : QString(), focus);
        // Every refusal leaves the file exactly as it was.
        if (message != kInserted) {
            QCOMPARE(e.rows(), before);
            return;
        }
        const QList<QVariantMap> after = e.rows();
        QCOMPARE(after.size(), 3);
        // With no connection password the column holds an empty string.
        QCOMPARE(after[2].value(col::Senha_conecta).toString(), QString());
        QCOMPARE(after[2].value(col::Porta).toString(), porta);
        QCOMPARE(after[2].value(col::Ns).toString(), ns);
    }

    void insertThenChange() {
        Editor e({rec(QStringLiteral("Loja"), "01")});
        ConfigTab& c = e.c();
        PainelState& st = e.w->state();

        // Prepares a new record: the location list goes blank and every record field opens.
        c.locations().ImgNovoClick();
        // New record prepared.
        QCOMPARE(c.locations().ComboBoxLocal->currentIndex(), 0);
        for (QWidget* f : std::initializer_list<QWidget*>{c.locations().EditLocal, c.locations().ComboBoxPosicao,
                                                          c.locations().Edit2, c.locations().Edit6, c.locations().Edit3,
                                                          c.locations().EditSenhaConecta})
            QVERIFY2(f->isEnabled(), qPrintable(f->objectName()));
        QVERIFY(c.locations().ButtonConfirma->isEnabled());
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Inserir"));
        QVERIFY(!c.locations().ImgDelete->isEnabled());
        // Nothing can be stored for an item until the record exists.
        QVERIFY(!c.io().ImgGrava->isEnabled());
        QVERIFY(!c.io().ComboBox1->isHidden());
        QVERIFY(!c.io().ComboBox1->isEnabled());
        QVERIFY(c.io().Edit4->isHidden());
        // The state flag marks a pending insertion; loading a record clears it.
        QVERIFY(st.Inserir_cadastro);
        QCOMPARE(e.w->focusWidget(), c.locations().EditLocal);

        e.fill(QStringLiteral("Depósito 7"), 4, QStringLiteral("192.168.1.100"), QStringLiteral("5000"),
               QStringLiteral("54321"), QStringLiteral("s3nha"));
        c.locations().ButtonConfirma->click();
        QCOMPARE(e.boxes.texts(), QStringList{kInserted});

        QList<QVariantMap> rows = e.rows();
        QCOMPARE(rows.size(), 3);
        const QVariantMap loja = rows[1];
        QVariantMap r = rows[2];
        QCOMPARE(r.value(col::Local).toString(), QStringLiteral("Depósito 7"));
        QCOMPARE(r.value(col::Posicao_tela).toString(), QStringLiteral("04"));
        QCOMPARE(r.value(col::Ip).toString(), QStringLiteral("192.168.1.100"));
        QCOMPARE(r.value(col::Porta).toString(), QStringLiteral("5000"));
        QCOMPARE(r.value(col::Ns).toString(), QStringLiteral("54321"));
        QCOMPARE(r.value(col::Senha_conecta).toString(), QStringLiteral("s3nha"));
        // The new row's software password equals the access password the constructor typed.
        QCOMPARE(r.value(col::Senha_software).toString(), QStringLiteral("1234"));
        // Worked count: the settings row plus Loja gives 2.
        QCOMPARE(r.value(col::Qtde_modulos).toInt(), 2);  // rows when the save was clicked
        // Each item's name is an empty string rather than NULL, each flag is false, and each
        // output time is 1 tenth.
        for (int n = 1; n <= 4; ++n) {
            for (const QString& col : {QStringLiteral("E%1n"), QStringLiteral("BT%1n")}) {
                QVERIFY(!r.value(col.arg(n)).isNull());
                QCOMPARE(r.value(col.arg(n)).toString(), QString());
            }
            for (const QString& col : {QStringLiteral("E%1nf"), QStringLiteral("E%1som"), QStringLiteral("BT%1p")}) {
                QVERIFY(!r.value(col.arg(n)).isNull());
                QCOMPARE(r.value(col.arg(n)).toBool(), false);
            }
            QCOMPARE(r.value(QStringLiteral("BT%1t").arg(n)).toInt(), 1);
        }
        // After a save: lists blank, fields keep their texts but are locked, selector enabled.
        QCOMPARE(c.locations().ComboBoxLocal->currentIndex(), 0);
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 0);
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("Depósito 7"));
        QCOMPARE(c.locations().Edit2->text(), QStringLiteral("192.168.1.100"));
        QVERIFY(!c.locations().EditLocal->isEnabled());
        QVERIFY(!c.locations().ComboBoxPosicao->isEnabled());
        QVERIFY(!c.locations().ButtonConfirma->isEnabled());
        QVERIFY(c.locations().ImgNovo->isEnabled());
        QVERIFY(c.io().ComboBox1->isEnabled());
        // Row 2 of the table, the record just inserted.
        QCOMPARE(c.placeBeingEdited(), 2);

        // The input/output editor now works on the stored record.
        e.chooseItem(1);
        QCOMPARE(c.io().Edit4->text(), QString());
        QCOMPARE(e.w->focusWidget(), c.io().Edit4);
        c.io().Edit4->setText(QStringLiteral("Porta"));
        c.io().ImgGrava->click();
        // The name is stored in capitals: "Porta" becomes "PORTA".
        QCOMPARE(e.rows()[2].value(col::inputName(1)).toString(), QStringLiteral("PORTA"));

        // Change it.
        e.boxes.clear();
        e.chooseLocation(QStringLiteral("Depósito 7"));
        QCOMPARE(c.locations().EditLocal->text(), QStringLiteral("Depósito 7"));
        // Index 4 is the stored "04".
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 4);
        QCOMPARE(c.locations().Edit2->text(), QStringLiteral("192.168.1.100"));
        QCOMPARE(c.locations().Edit6->text(), QStringLiteral("5000"));
        QCOMPARE(c.locations().Edit3->text(), QStringLiteral("54321"));
        QCOMPARE(c.locations().EditSenhaConecta->text(), QStringLiteral("s3nha"));
        QVERIFY(c.locations().ImgDelete->isEnabled());
        QVERIFY(c.locations().ButtonConfirma->isEnabled());
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Gravar"));
        QVERIFY(!st.Inserir_cadastro);
        QVERIFY(c.io().ComboBox1->isEnabled());
        QCOMPARE(c.io().ComboBox1->currentIndex(), 0);

        // Position 6; a host name instead of a numeric address; the connection password emptied.
        e.fill(QStringLiteral("Depósito 8"), 6, QStringLiteral("modulo.local"), QStringLiteral("5001"),
               QStringLiteral("11111"), QString());
        c.locations().ButtonConfirma->click();
        QCOMPARE(e.boxes.texts(), QStringList{kUpdated});
        rows = e.rows();
        QCOMPARE(rows.size(), 3);
        // The other record is identical, column for column.
        QCOMPARE(rows[1], loja);
        // `r` was read before GRAVAR VALOR stored the item name, so that column is also allowed to
        // differ. The module count is written again on every save.
        QVERIFY(onlyChanged(r, rows[2],
                            {col::Local, col::Posicao_tela, col::Ip, col::Porta, col::Ns, col::Senha_conecta,
                             col::Qtde_modulos, col::inputName(1)}));
        r = rows[2];
        QCOMPARE(r.value(col::Local).toString(), QStringLiteral("Depósito 8"));
        QCOMPARE(r.value(col::Posicao_tela).toString(), QStringLiteral("06"));
        QCOMPARE(r.value(col::Ip).toString(), QStringLiteral("modulo.local"));
        QCOMPARE(r.value(col::Porta).toString(), QStringLiteral("5001"));
        QCOMPARE(r.value(col::Ns).toString(), QStringLiteral("11111"));
        QCOMPARE(r.value(col::Senha_conecta).toString(), QString());
        // At this save the table had three rows: settings, Loja and Depósito 8.
        QCOMPARE(r.value(col::Qtde_modulos).toInt(), 3);
        QCOMPARE(r.value(col::inputName(1)).toString(), QStringLiteral("PORTA"));
    }

    void positionCheck_data() {
        QTest::addColumn<QString>("loaded");  // empty: a new record is being prepared
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<bool>("mouse");  // a mouse press on the list before each choice
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("finalIndex");
        // Records: A at "01", B at "02", C at "3" (no leading zero).
        QTest::newRow("another record's position") << "A" << QList<int>{2} << true << taken("02") << 1;
        QTest::newRow("3 and 03 are one position") << "A" << QList<int>{3} << true << taken("03") << 1;
        QTest::newRow("a free position") << "A" << QList<int>{9} << true << "" << 9;
        // A record's own position is never reported as taken, so choosing 5 and then 1 is
        // accepted.
        QTest::newRow("back to the record's own position") << "A" << QList<int>{5, 1} << true << "" << 1;
        // With a new record being prepared no record is excluded, so "01" is refused and the list
        // returns to blank.
        QTest::newRow("new record: every record counts") << "" << QList<int>{1} << true << taken("01") << 0;
        QTest::newRow("new record: a free position") << "" << QList<int>{7} << true << "" << 7;
        // Without a press, a refusal returns to the last accepted choice, 5, not to the loaded
        // position.
        QTest::newRow("keyboard: back to the last accepted") << "A" << QList<int>{5, 2} << false << taken("02") << 5;
        // After INSERIR NOVO a keyboard refusal returns to 0, not to A's index 1.
        QTest::newRow("keyboard after a new record: no stale index")
            << "" << QList<int>{1} << false << taken("01") << 0;
    }
    void positionCheck() {
        QFETCH(QString, loaded);
        QFETCH(QList<int>, choices);
        QFETCH(bool, mouse);
        QFETCH(QString, label);
        QFETCH(int, finalIndex);
        Editor e({rec("A", "01"), rec("B", "02"), rec("C", "3")});
        ConfigTab& c = e.c();
        // A record was loaded before, so a stale remembered index would be 1.
        e.chooseLocation(QStringLiteral("A"));
        if (loaded.isEmpty()) c.locations().ImgNovoClick();
        for (int choice : choices) e.choosePosition(choice, mouse);
        QCOMPARE(c.locations().LabelMsg->text(), label);
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), finalIndex);
        // The timer runs exactly when a refusal is shown.
        QCOMPARE(c.messages().TimerMsgErro->isActive(), !label.isEmpty());
        QVERIFY(e.boxes.entries.empty());
    }

    void reloadingKeepsTheCheck() {
        // Loading a location whose position the list already shows changes nothing
        // in the list, so the next choice is checked.
        Editor e({rec("A", "01"), rec("B", "02")});
        ConfigTab& c = e.c();
        e.chooseLocation(QStringLiteral("A"));
        // Set without a press, so the list is not refreshed before A is loaded again.
        c.locations().ComboBoxLocal->setCurrentIndex(0);
        e.chooseLocation(QStringLiteral("A"));
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 1);
        e.choosePosition(2);
        QCOMPARE(c.locations().LabelMsg->text(), taken("02"));
        // Refused, and the list falls back to A's own "01".
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 1);
    }

    void timedLabelEmptiesThreeSecondsAfterTheFirst() {
        Editor e({rec("A", "01"), rec("B", "02"), rec("C", "03")});
        ConfigTab& c = e.c();
        // One 3-second interval for the message.
        QCOMPARE(c.messages().TimerMsgErro->interval(), 3000);
        e.chooseLocation(QStringLiteral("A"));
        QElapsedTimer clock;
        clock.start();
        e.choosePosition(2);
        QCOMPARE(c.locations().LabelMsg->text(), taken("02"));
        // At about 2 s the first message is still shown.
        QTest::qWait(2000);
        QCOMPARE(c.locations().LabelMsg->text(), taken("02"));
        // A second refusal replaces the text but does not restart the timer.
        e.choosePosition(3);
        QCOMPARE(c.locations().LabelMsg->text(), taken("03"));
        QTRY_VERIFY_WITH_TIMEOUT(c.locations().LabelMsg->text().isEmpty(), 2500);
        // 3 s after the first message (a coarse timer may fire 5 % early), not 3 s after the second.
        QVERIFY2(clock.elapsed() >= 2800 && clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!c.messages().TimerMsgErro->isActive());
    }

    void deleteRemovesOnlyTheRecordBeingEdited() {
        Editor e({rec("A", "01"), rec("B", "02"), rec("C", "03")});
        ConfigTab& c = e.c();
        const QList<QVariantMap> before = e.rows();
        e.chooseLocation(QStringLiteral("B"));
        // Opening the list and closing it without a choice keeps the loaded record.
        QTest::mousePress(c.locations().ComboBoxLocal, Qt::LeftButton);
        c.locations().ComboBoxLocal->hidePopup();
        QCOMPARE(c.locations().ComboBoxLocal->currentText(), QStringLiteral("B"));

        c.locations().ImgDelete->click();
        // B, which is row 2 behind the settings row, is removed; the other rows keep their values.
        QCOMPARE(e.rows(), (QList<QVariantMap>{before[0], before[1], before[3]}));
        QVERIFY(e.boxes.entries.empty());
        QStringList items;
        for (int i = 0; i < c.locations().ComboBoxLocal->count(); ++i)
            items << c.locations().ComboBoxLocal->itemText(i);
        QCOMPARE(items, (QStringList{"", "A", "C"}));
        QCOMPARE(c.locations().ComboBoxLocal->currentIndex(), 0);
        QVERIFY(c.locations().ComboBoxLocal->isEnabled());
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 0);
        // Every text field of both editors is emptied, the item name included.
        for (QLineEdit* f : {c.locations().EditLocal, c.locations().Edit2, c.locations().Edit6, c.locations().Edit3,
                             c.locations().EditSenhaConecta, c.io().Edit4})
            QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName()));
        QVERIFY(c.io().ComboBox1->isHidden());
        QVERIFY(c.io().LabelSel->isHidden());
        QVERIFY(c.io().Edit4->isHidden());
        QVERIFY(!c.hasRecordBeingEdited());

        // Nothing selected any more: APAGAR does nothing.
        c.locations().ImgDelete->click();
        QCOMPARE(e.rows().size(), 3);
        QVERIFY(e.boxes.entries.empty());
    }

    void withoutARecordNothingElseIsTouched() {
        Editor e({rec("A", "01"), rec("B", "02")});
        ConfigTab& c = e.c();
        e.chooseLocation(QStringLiteral("A"));
        c.locations().ComboBoxLocalMouseDown();  // the list now holds A and B
        // B is removed behind the editor's back, so the list still shows it as entry 2.
        e.folder.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kValoresTable, col::Local),
                      {QStringLiteral("B")});
        // Picked from the keyboard, the out-of-date entry finds no record.
        c.locations().ComboBoxLocal->setCurrentIndex(2);
        QVERIFY(!c.hasRecordBeingEdited());
        QVERIFY(c.locations().EditLocal->text().isEmpty());
        QCOMPARE(c.locations().ComboBoxPosicao->currentIndex(), 0);
        const QList<QVariantMap> before = e.rows();

        // The form is filled, yet every action below must find no record to act on.
        e.fill(QStringLiteral("X"), 5, QStringLiteral("10.0.0.9"), QStringLiteral("5000"), QStringLiteral("99999"));
        c.locations().ButtonConfirma->click();  // "Gravar": a change, with nothing to change
        c.locations().ImgDelete->click();
        e.chooseItem(1);
        // The selector returns to blank instead of opening an item.
        QCOMPARE(c.io().ComboBox1->currentIndex(), 0);
        c.io().ImgGrava->click();

        QCOMPARE(e.rows(), before);
        // The file is unchanged and exactly three no-record boxes were raised.
        QCOMPARE(e.boxes.texts(), (QStringList{kNoRecord, kNoRecord, kNoRecord}));
    }

    // The word arms the command only when it is exactly lowercase and has no spaces around it. A
    // table with no rows at all is not cleared.
    void clearingCommand_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("modules");
        QTest::addColumn<bool>("noRows");  // the table lost even its settings row
        QTest::addColumn<bool>("clears");
        QTest::newRow("zerar with modules") << "zerar" << 2 << false << true;
        QTest::newRow("zerar with only the settings row") << "zerar" << 0 << false << true;
        QTest::newRow("zerar on a table without rows") << "zerar" << 0 << true << false;
        QTest::newRow("ZERAR is an ordinary name") << "ZERAR" << 2 << false << false;
        QTest::newRow("zerar with spaces is an ordinary name") << " zerar" << 2 << false << false;
    }
    void clearingCommand() {
        QFETCH(QString, word);
        QFETCH(int, modules);
        QFETCH(bool, noRows);
        QFETCH(bool, clears);
        QList<test::ModuleRecord> records;
        // M1 at "01", M2 at "02", and so on.
        for (int i = 1; i <= modules; ++i) records << rec(QStringLiteral("M%1").arg(i), QStringLiteral("0%1").arg(i));
        Editor e(records);
        ConfigTab& c = e.c();
        // A count of 3 is set first, so the clearing's change to -1 is visible.
        e.folder.setSetting(col::Qtde_modulos, 3);
        if (noRows) e.folder.exec(QStringLiteral("DELETE FROM Bd_Valores"));
        const QList<QVariantMap> before = e.rows();
        const QVariantMap settings = before.value(0);

        c.locations().ImgNovo->click();  // the name field opens for typing
        // The word is typed key by key into the opened field.
        QTest::keyClicks(c.locations().EditLocal, word);
        // The second INSERIR NOVO carries out the command, if it is armed.
        c.locations().ImgNovo->click();

        // The field is emptied in every case, whether the command ran or not.
        QVERIFY(c.locations().EditLocal->text().isEmpty());
        QCOMPARE(c.locations().ButtonConfirma->text(), QStringLiteral("Inserir"));  // a new record is prepared anyway
        if (!clears) {
            QCOMPARE(e.rows(), before);
            QVERIFY(e.boxes.entries.empty());
            QVERIFY(!e.w->TimerFechar->isActive());
            return;
        }
        QList<QVariantMap> rows = e.rows();
        QCOMPARE(rows.size(), 1);
        // The settings row alone remains; its count becomes -1 and no other column changes.
        QCOMPARE(rows[0].value(col::Qtde_modulos).toInt(), -1);
        QVERIFY(onlyChanged(settings, rows[0], {col::Qtde_modulos}));
        QCOMPARE(e.boxes.texts(), QStringList{test::texto::kClosing});
        QVERIFY(e.w->TimerFechar->isActive());
        // Closing follows a one-second timer.
        QCOMPARE(e.w->TimerFechar->interval(), 1000);

        // Running the timer's slot directly sets the count to 0.
        e.w->TimerFecharTimer();
        QCOMPARE(e.rows()[0].value(col::Qtde_modulos).toInt(), 0);
    }

    // Each row gives the selector index, the values loaded, the output time as shown, the time
    // typed, the only columns a store may touch, and their stored values. For example, SAÍDA 1
    // holds 10 tenths shown as "1", and "3,3" is stored as 33.
    void ioItemLoadAndStore_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("som");
        QTest::addColumn<QString>("time");  // empty for an input
        QTest::addColumn<QString>("newTime");
        QTest::addColumn<QStringList>("columns");  // the only columns a store may change
        QTest::addColumn<QVariantList>("stored");  // their values after the store
        // The flags stored are the loaded ones flipped: NaNf true and Som true both become 0.
        QTest::newRow("ENTRADA 2") << 2 << "JANELA" << true << true << ""
                                   << "" << QStringList{col::inputName(2), col::inputNaNf(2), col::inputSound(2)}
                                   << QVariantList{QStringLiteral("PORTÃO DA AÇÃO"), 0, 0};
        QTest::newRow("ENTRADA 3") << 3 << "SENSOR" << false << false << ""
                                   << "" << QStringList{col::inputName(3), col::inputNaNf(3), col::inputSound(3)}
                                   << QVariantList{QStringLiteral("PORTÃO DA AÇÃO"), 1, 1};
        QTest::newRow("SAÍDA 1 (10 tenths show as 1)")
            << 5 << "LUZ" << false << false << "1"
            << "3,3" << QStringList{col::outputName(1), col::outputPulse(1), col::outputPulseTime(1)}
            << QVariantList{QStringLiteral("PORTÃO DA AÇÃO"), 1, 33};
        QTest::newRow("SAÍDA 2 (1 tenth shows as 0,1)")
            << 6 << "BOMBA" << true << false << "0,1"
            << "4" << QStringList{col::outputName(2), col::outputPulse(2), col::outputPulseTime(2)}
            << QVariantList{QStringLiteral("PORTÃO DA AÇÃO"), 0, 40};
        QTest::newRow("SAÍDA 3 (25 tenths show as 2,5)")
            << 7 << "PORTÃO" << true << false << "2,5"
            << "0,25" << QStringList{col::outputName(3), col::outputPulse(3), col::outputPulseTime(3)}
            << QVariantList{QStringLiteral("PORTÃO DA AÇÃO"), 0, 3};
    }
    void ioItemLoadAndStore() {
        QFETCH(int, item);
        QFETCH(QString, name);
        QFETCH(bool, flag);
        QFETCH(bool, som);
        QFETCH(QString, time);
        QFETCH(QString, newTime);
        QFETCH(QStringList, columns);
        QFETCH(QVariantList, stored);
        test::ModuleRecord m = rec("Casa", "01");
        m.en = {"PORTA", "JANELA", "SENSOR", "ALARME"};
        m.enf = {false, true, false, true};
        m.esom = {true, true, false, false};
        m.btn = {"LUZ", "BOMBA", "PORTÃO", "SIRENE"};
        m.btp = {false, true, true, false};
        // Output times are held in tenths of a second.
        m.btt = {10, 1, 25, 40};
        // Outro comes first, so Casa is rows[2].
        Editor e({rec("Outro", "02"), m});
        ConfigTab& c = e.c();
        e.chooseLocation(QStringLiteral("Casa"));
        const QList<QVariantMap> before = e.rows();
        // Indexes 1 to 4 are inputs.
        const bool input = item <= 4;

        e.chooseItem(item);
        QCOMPARE(c.io().Edit4->text(), name);
        QCOMPARE(c.io().ChkPulsoNF->isChecked(), flag);
        QCOMPARE(c.io().ChkPulsoNF->text(), input ? QStringLiteral("NaNf") : QStringLiteral("Pulso"));
        QVERIFY(!c.io().ChkPulsoNF->isHidden());
        QVERIFY(!c.io().Edit4->isHidden() && !c.io().LabelNome->isHidden() && !c.io().LabelSel->isHidden());
        // Som is shown only for inputs; the time field and its labels only for outputs.
        QCOMPARE(c.io().ChkSom->isHidden(), !input);
        for (QWidget* t : std::initializer_list<QWidget*>{c.io().Edit5, c.io().LabelTempo, c.io().Labelms})
            QCOMPARE(t->isHidden(), input);
        if (input)
            QCOMPARE(c.io().ChkSom->isChecked(), som);
        else
            QCOMPARE(c.io().Edit5->text(), time);
        // The record fields stay locked while an item is open.
        QVERIFY(!c.locations().EditLocal->isEnabled() && !c.locations().ComboBoxPosicao->isEnabled() &&
                !c.locations().ButtonConfirma->isEnabled());
        QVERIFY(c.io().ImgGrava->isEnabled());
        QVERIFY(!c.locations().ImgDelete->isEnabled());  // the name field changed
        QCOMPARE(e.w->focusWidget(), c.io().Edit4);

        // Lower case with ç and ã is stored in capitals; the flags flip.
        c.io().Edit4->setText(QStringLiteral("portão da ação"));
        c.io().ChkPulsoNF->setChecked(!flag);
        if (input) {
            c.io().ChkSom->setChecked(!som);
        } else {
            // The field is cleared and the time typed key by key, so the typing handlers see the
            // new text.
            c.io().Edit5->clear();
            QTest::keyClicks(c.io().Edit5, newTime);
        }
        c.io().ImgGrava->click();

        const QList<QVariantMap> after = e.rows();
        // The other record is untouched.
        QCOMPARE(after[1], before[1]);
        QVERIFY(onlyChanged(before[2], after[2], columns));
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = after[2].value(columns[i]);
            // The name column is compared as text and the flags and times as integers.
            if (i == 0)
                QCOMPARE(v.toString(), stored[i].toString());
            else
                QCOMPARE(v.toInt(), stored[i].toInt());
        }
        QVERIFY(e.boxes.entries.empty());
        // Ready for the next item; the value controls stay as they were.
        QCOMPARE(c.io().ComboBox1->currentIndex(), 0);
        QCOMPARE(e.w->focusWidget(), c.io().ComboBox1);
        QVERIFY(c.io().Edit4->text().isEmpty() && c.io().Edit5->text().isEmpty());
        QVERIFY(!c.io().ChkPulsoNF->isChecked() && !c.io().ChkSom->isChecked());
        QVERIFY(!c.locations().ImgDelete->isEnabled());
        QVERIFY(c.io().ImgGrava->isEnabled());
        QVERIFY(!c.io().Edit4->isHidden());

        // A second store with the blank item changes nothing; reloading shows what was stored.
        c.io().ImgGrava->click();
        QCOMPARE(e.rows(), after);
        // Reloading the item shows the capitals that were stored and the flipped flag.
        e.chooseItem(item);
        QCOMPARE(c.io().Edit4->text(), QStringLiteral("PORTÃO DA AÇÃO"));
        QCOMPARE(c.io().ChkPulsoNF->isChecked(), !flag);
    }

    void timeField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Empty is shown as 0,1. Anything above 4 is shown as 4,0, stored as 40. A dot works like
        // a comma. Zero is stored as typed.
        QTest::addColumn<int>("stored");  // -1: refused with a box, nothing stored
        QTest::newRow("emptied becomes 0,1") << ""
                                             << "0,1" << 1;
        QTest::newRow("4,5 becomes 4,0") << "4,5"
                                         << "4,0" << 40;
        QTest::newRow("9 becomes 4,0") << "9"
                                       << "4,0" << 40;
        QTest::newRow("2,5 is kept") << "2,5"
                                     << "2,5" << 25;
        QTest::newRow("a dot is a decimal point too") << "3.7"
                                                      << "3.7" << 37;
        QTest::newRow("zero is stored as typed") << "0"
                                                 << "0" << 0;
        QTest::newRow("not a number is refused") << "abc"
                                                 << "abc" << -1;
        QTest::newRow("a comma alone is refused") << ","
                                                  << "," << -1;
        QTest::newRow("a negative time is refused") << "-1"
                                                    << "-1" << -1;
    }
    void timeField() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        test::ModuleRecord m = rec("Casa", "01");
        // SAÍDA 3 holds 17 tenths, shown as "1,7".
        m.btt = {1, 1, 17, 1};
        Editor e({m});
        ConfigTab& c = e.c();
        e.chooseLocation(QStringLiteral("Casa"));
        e.chooseItem(7);  // SAÍDA 3
        QCOMPARE(c.io().Edit5->text(), QStringLiteral("1,7"));
        // Focusing the time field locks INSERIR NOVO and APAGAR; focus coming back from a popup does not.
        c.locations().ImgNovo->setEnabled(true);
        c.locations().ImgDelete->setEnabled(true);
        // A focus returning from a popup leaves the buttons as they were.
        QFocusEvent fromPopup(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(c.io().Edit5, &fromPopup);
        QVERIFY(c.locations().ImgNovo->isEnabled());
        QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(c.io().Edit5, &tab);
        QVERIFY(!c.locations().ImgNovo->isEnabled());
        QVERIFY(!c.locations().ImgDelete->isEnabled());

        // Disabled first, so the check after typing shows that typing enables it.
        c.io().ImgGrava->setEnabled(false);
        c.io().Edit5->clear();
        if (typed.isEmpty()) {
            // A key empties the field, so the empty case goes through the key handling and shows
            // 0,1.
            c.io().Edit5->setText(QStringLiteral("2"));
            QTest::keyClick(c.io().Edit5, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(c.io().Edit5, typed);
        }
        QCOMPARE(c.io().Edit5->text(), shown);
        QVERIFY(c.io().ImgGrava->isEnabled());

        c.io().ImgGrava->click();
        // A refusal raises the time box, keeps the stored 17, and leaves the selector on the item.
        if (stored < 0) {
            QCOMPARE(e.boxes.texts(), QStringList{test::texto::kTime});
            QCOMPARE(e.rows()[1].value(col::outputPulseTime(3)).toInt(), 17);
            QCOMPARE(c.io().ComboBox1->currentIndex(), 7);  // still on the item, to be corrected
        } else {
            QVERIFY(e.boxes.entries.empty());
            QCOMPARE(e.rows()[1].value(col::outputPulseTime(3)).toInt(), stored);
        }
    }

    void storedChangesReachTheControlPanelAndTheLink() {
        // A simulator with one entry; sim.port(0) gives the port it listens on.
        test::Simulator sim({QStringLiteral("0:24680")});
        Editor e({rec(QStringLiteral("Loja"), "03", QStringLiteral("127.0.0.2"))});  // nothing listens there
        ConfigTab& c = e.c();
        e.chooseLocation(QStringLiteral("Loja"));
        // The saved record is pointed at the simulator, with the serial it expects.
        c.locations().Edit2->setText(QStringLiteral("127.0.0.1"));
        c.locations().Edit6->setText(QString::number(sim.port(0)));
        c.locations().Edit3->setText(QStringLiteral("24680"));
        c.locations().ButtonConfirma->click();
        e.chooseItem(6);  // SAÍDA 2
        c.io().Edit4->setText(QStringLiteral("portão"));
        c.io().ChkPulsoNF->setChecked(true);
        // The slot is called directly, not through the button.
        c.io().ImgGravaClick();

        e.w->ControlarClick();
        ControlPanel& panel = e.w->panel();
        // Position "03" is row 3 of the panel. Output 2 shows the name in capitals.
        QCOMPARE(panel.text(3, Cell::Output, 2), QStringLiteral("PORTÃO"));
        QVERIFY(panel.checked(3, 2));
        // The state keeps the pulse flag, indexed output first and position second.
        QVERIFY(e.w->state().Bp[2][3]);

        e.w->link().connectClick(3);
        // The connection text joins the location and the state with a "\r".
        QCOMPARE(panel.connectionText(3), QStringLiteral("Loja\rConectado"));
        QCOMPARE(e.w->link().client(3).port(), sim.port(0));
        QCOMPARE(e.w->state().Num_serie_cad[3], QStringLiteral("24680"));
        // Closes the connection opened by this test.
        e.w->link().closeSequence(3);
    }

    void hostileTextIsStoredVerbatim_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // Quotes, SQL fragments, format specifiers, control characters and non-Latin scripts, each
        // of which must be stored exactly.
        const QStringList texts = {
            QStringLiteral("'; DROP TABLE Bd_Valores; --"),
            QStringLiteral("\"aspas\" \\ %s %n ?1"),
            QStringLiteral("a\tb\x01"
                           "c\x7f"
                           "d"),
            QStringLiteral("東京 Жук ΩΣ ش"),
            QStringLiteral("x') OR 1=1; DELETE FROM BD_Eventos;--"),
        };
        // Each text is tried in four fields, giving rows named like "Edit2 #3".
        for (const char* field : {"EditLocal", "Edit2", "EditSenhaConecta", "Edit4"})
            for (int i = 0; i < texts.size(); ++i)
                QTest::addRow("%s #%d", field, i) << QString::fromLatin1(field) << texts[i];
    }
    void hostileTextIsStoredVerbatim() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        Editor e({rec("Outro", "02")});
        ConfigTab& c = e.c();
        const QVariantMap other = e.rows()[1];
        auto* edit = c.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        // QLineEdit truncates set text to maxLength, so only that prefix can be stored. The first
        // text, in the 17-character name field, keeps 17 characters.
        const QString expected = text.left(edit->maxLength());

        c.locations().ImgNovoClick();
        e.fill(QStringLiteral("Casa"), 1, QStringLiteral("10.0.0.1"), QStringLiteral("5000"), QStringLiteral("12345"));
        // Edit4 belongs to the item editor, so it is filled only after the record exists.
        if (field != QLatin1String("Edit4")) edit->setText(text);
        c.locations().ButtonConfirma->click();
        QCOMPARE(e.boxes.texts(), QStringList{kInserted});
        // The name as truncated, used to find the record again below.
        const QString local = c.locations().EditLocal->text();

        if (field == QLatin1String("Edit4")) {
            e.chooseItem(1);
            c.io().Edit4->setText(text);
            c.io().ImgGrava->click();
            // Item names are stored in capitals using the system locale.
            QCOMPARE(e.rows()[2].value(col::inputName(1)).toString(), QLocale::system().toUpper(expected));
        } else {
            const QString column = field == QLatin1String("EditLocal") ? col::Local
                                   : field == QLatin1String("Edit2")   ? col::Ip
                                                                       : col::Senha_conecta;
            QCOMPARE(e.rows()[2].value(column).toString(), expected);
        }
        QCOMPARE(e.rows().size(), 3);
        QCOMPARE(e.rows()[1], other);
        // The save also leaves at least one row in the events table.
        QVERIFY(e.folder.rowCount(kEventosTable) >= 1);

        // Read back through the editor.
        e.chooseLocation(local);
        // Loading by the stored text finds the same row 2.
        QCOMPARE(c.placeBeingEdited(), 2);
        if (field == QLatin1String("Edit4")) {
            e.chooseItem(1);
            QCOMPARE(c.io().Edit4->text(), QLocale::system().toUpper(expected));
        } else {
            QCOMPARE(edit->text(), expected);
        }
    }
};

QTEST_MAIN(TstConfigTab)
#include "tst_configtab.moc"
