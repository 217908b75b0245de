// From launch to the working state and back out: the main window's first
// show, the function keys, the exit image and the closing tick.

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/helpwindow.h"
#include "link/linkcontroller.h"
#include "panel/controlpanel.h"
#include "panel/reportwindow.h"
#include "storage/modulerecords.h"
#include "storage/table.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace r2t6;

namespace {
// Builds the main window over the test folder, with a ToneCounter handed in as its tone output,
// and runs FormShow, the start-up steps; tests that need the window exposed still call show and
// wait for it themselves.
std::unique_ptr<TQLM_Mobile> startPanel(const test::DataFolder& folder) {
    auto w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
    w->FormShow();
    return w;
}
}  // namespace

// Each test function builds its own DataFolder and window, so the message recorder is the only
// state the tests share.
class TstStartup : public QObject {
    Q_OBJECT

    MessageRecorder recorder;
    // Tests read recorded messages through this pointer; an empty entries list means start-up
    // raised no message box.
    MessageRecorder* messages = &recorder;
    // Declared after the recorder, so the recorder is built before the sink takes its address, and
    // is destroyed only after the sink, since members are destroyed in reverse order.
    ScopedMessageSink sink{&recorder};

private slots:
    // Runs before every test function, so each messages check sees only what that test caused.
    void init() { recorder.clear(); }

    // rowsBefore is how many event rows the folder holds before start-up; rowsAfter is what the
    // table holds after it; firstIndice is what grid row 0, column 0 shows.
    void eventTablePreparation_data() {
        QTest::addColumn<int>("rowsBefore");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("firstIndice");
        // An empty table gets a start-up row, so the grid's first row reads Indice 1.
        QTest::newRow("empty table gets one row with Indice 1") << 0 << 1 << QStringLiteral("1");
        // 201 rows is exactly the ring the grid shows, so nothing is cut and row 0 keeps Indice 0.
        QTest::newRow("a full ring is kept") << 201 << 201 << QStringLiteral("0");
        // 250 is more than 201, so the table is cut back to one row and the grid shows Indice 1
        // with an empty second row.
        QTest::newRow("a longer table is cut to its first row") << 250 << 1 << QStringLiteral("1");
        // Cut in one transaction: a synced commit per row took a minute here.
        QTest::newRow("a ring of 20000 rows is cut as well") << 20000 << 1 << QStringLiteral("1");
    }
    // The grid always has 201 rows, whatever the table held; only its contents change.
    void eventTablePreparation() {
        QFETCH(int, rowsBefore);
        QFETCH(int, rowsAfter);
        QFETCH(QString, firstIndice);
        test::DataFolder folder;
        folder.addEvents(rowsBefore);
        auto w = startPanel(folder);
        QCOMPARE(folder.rowCount(kEventosTable), rowsAfter);
        EventGrid* grid = w->reportWindow().StringGrid1;
        QCOMPARE(grid->rowCount(), 201);
        QCOMPARE(grid->text(0, 0), firstIndice);
        if (rowsAfter == 1) {
            QVERIFY(grid->text(1, 0).isEmpty());
            // The loop condition checks columns 1 to 7 of row 0 only when the table started empty;
            // after a cut, those columns are not checked.
            for (int c = 1; c < 8 && rowsBefore == 0; ++c) QVERIFY(grid->text(0, c).isEmpty());
        } else {
            // In a kept ring, the last grid row still holds what addEvents wrote for row 200.
            QCOMPARE(grid->text(200, 1), QStringLiteral("T200"));
        }
        QVERIFY(messages->entries.empty());
    }

    // 1024 and 1025 sit on either side of the stored width at which the window opens maximised
    // instead of centred.
    void storedSizeDecidesMaximised_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("1024 is centred") << 1024 << false;
        QTest::newRow("1025 is maximised") << 1025 << true;
    }
    void storedSizeDecidesMaximised() {
        QFETCH(int, width);
        QFETCH(bool, maximised);
        test::DataFolder folder;
        folder.setSetting(col::Form_width, width);
        folder.setSetting(col::Form_heigth, 500);
        auto w = startPanel(folder);
        QCOMPARE(w->isMaximized(), maximised);
        // Largura_form keeps the stored width even when the window is maximised.
        QCOMPARE(w->state().Largura_form, width);
        if (!maximised) {
            const QRect desk = w->screen()->geometry();
            QCOMPARE(w->size(), QSize(width, 500));
            // Centred on the whole screen geometry, lifted 20 pixels: on 1920 x 1080 with 1024 x
            // 500, x = (1920 - 1024) / 2 = 448 and y = (1080 - 500) / 2 - 20 = 270.
            QCOMPARE(w->pos(), QPoint((desk.width() - width) / 2, (desk.height() - 500) / 2 - 20));
        }
    }

    // The test screen is 1920 x 1080 (tests/offscreen-screen.json).
    void storedSizeIsFittedToTheScreen_data() {
        // stored is the width and height written to the settings row; shown is the size the window
        // must open at.
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("fits: as stored") << QSize(975, 760) << QSize(975, 760);
        // 1500 is taller than 1080, so the stored size is dropped entirely, width included, and
        // the 1451 x 863 design size is used.
        QTest::newRow("taller than the whole screen: design size") << QSize(975, 1500) << QSize(1451, 863);
        QTest::newRow("0 x 0: design size") << QSize(0, 0) << QSize(1451, 863);
        // A non-positive dimension falls back to the design size just as 0 x 0 does.
        QTest::newRow("negative width: design size") << QSize(-5, 700) << QSize(1451, 863);
        QTest::newRow("100000 x 100000: design size") << QSize(100000, 100000) << QSize(1451, 863);
    }
    void storedSizeIsFittedToTheScreen() {
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        test::DataFolder folder;
        folder.setSetting(col::Form_width, stored.width());
        folder.setSetting(col::Form_heigth, stored.height());
        auto w = startPanel(folder);
        const QRect area = w->screen()->availableGeometry();
        QCOMPARE(w->size(), shown);
        // The whole frame must lie within the available area, not just the size match, so a fitted
        // window is also placed on the screen.
        QVERIFY2(area.contains(w->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
        QVERIFY(messages->entries.empty());
    }

    // A window that would open partly off the screen (centred on a main window
    // dragged to the corner) is brought back whole: the help window places
    // itself before it shows, the access password dialog in its showEvent.
    void windowsCentredOnAWindowHalfOffTheScreenStayOnIt() {
        test::DataFolder folder;
        // Shown directly rather than through startPanel, so the window has a real position to be
        // dragged from.
        auto w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QRect area = w->screen()->availableGeometry();
        // Leaves only about 200 x 150 pixels of the window on the screen, so a child centred on it
        // would land partly outside.
        w->move(area.right() - 200, area.bottom() - 150);  // as a window manager lets the operator drag it
        // Lets the move take effect before the help window and the dialog centre themselves on the
        // main window.
        QCoreApplication::processEvents();

        w->FormKeyUp(Qt::Key_F1);
        QTRY_VERIFY(w->helpWindow().isVisible());
        QTRY_VERIFY2(area.contains(w->helpWindow().frameGeometry()), "help window off the screen");
        w->helpWindow().hide();

        QRect dialogFrame;
        // Runs when the password dialog opens modally: records its frame once it has settled, then
        // rejects it so ConfigurarClick returns.
        test::whenModalOpens([&](QWidget* dialog) {
            QTest::qWait(50);  // its showEvent and what follows it
            dialogFrame = dialog->frameGeometry();
            static_cast<QDialog*>(dialog)->reject();
        });
        w->configTab().ConfigurarClick();
        // A default QRect is invalid, so this waits until the modal callback has run.
        QTRY_VERIFY(dialogFrame.isValid());
        QVERIFY2(area.contains(dialogFrame), "access password dialog off the screen");
    }

    void storedQuantityOnlyPreselects() {
        test::DataFolder folder;
        folder.setSetting(col::Qtde_modulos, 3);
        auto w = startPanel(folder);
        // The quantity selector is shown at start-up, with the stored count preselected as "03".
        QVERIFY(w->ComboBox2->isVisibleTo(w.get()));
        QCOMPARE(w->ComboBox2->currentText(), QStringLiteral("03"));
        // Every position stays laid out as designed until the list is closed.
        for (int p = 1; p <= kPositions; ++p) QVERIFY2(w->panel().positionVisible(p), qPrintable(QString::number(p)));
        QVERIFY(!w->panel().ListBoxBotoesInf()->isHidden());
        // Closing the list applies the selected quantity: positions 1 to 3 stay, 4 onwards are
        // hidden, and the window takes 592 x 450, which the state records.
        w->ComboBox2ClosePopup();
        QVERIFY(w->panel().positionVisible(3));
        QVERIFY(!w->panel().positionVisible(4));
        QCOMPARE(w->size(), QSize(592, 450));
        QCOMPARE(w->state().Largura_form, 592);
        QCOMPARE(w->state().Altura_form, 450);
    }

    void quantityZeroLeavesTheSelectorEmptyAndClosingStillWorks() {
        test::DataFolder folder;
        folder.setSetting(col::Qtde_modulos, 0);
        auto w = startPanel(folder);
        // A stored quantity of 0 matches no item, so nothing is selected.
        QCOMPARE(w->ComboBox2->currentIndex(), -1);
        const QSize before = w->size();
        w->ComboBox2ClosePopup();  // no item: nothing changes
        QCOMPARE(w->size(), before);
        // Image1Click starts the exit; calling TimerFecharTimer directly runs the closing tick
        // without waiting for the timer, and the stored 0 must survive it unchanged.
        w->Image1Click();
        w->TimerFecharTimer();
        QCOMPARE(folder.setting(col::Qtde_modulos).toInt(), 0);
        QVERIFY(messages->entries.empty());
    }

    void registeredPositionsShowDesconectado() {
        test::DataFolder folder;
        test::ModuleRecord m;
        m.local = QStringLiteral("Portaria");
        m.posicao = QStringLiteral("07");
        m.en[0] = QStringLiteral("PORTA");
        m.btn[3] = QStringLiteral("SIRENE");
        m.btp[3] = true;
        // A module record at position "07" with input 1 named PORTA and output 4 named SIRENE,
        // marked in btp; record arrays count from 0 while the panel counts from 1.
        folder.addModule(m);
        auto w = startPanel(folder);
        // A registered position shows its place and "Desconectado", separated by a carriage
        // return; an unregistered one, such as position 1, shows nothing.
        QCOMPARE(w->panel().connectionText(7), QStringLiteral("Portaria\rDesconectado"));
        QCOMPARE(w->panel().text(7, Cell::Input, 1), QStringLiteral("PORTA"));
        QCOMPARE(w->panel().text(7, Cell::Output, 4), QStringLiteral("SIRENE"));
        QVERIFY(w->panel().checked(7, 4));
        QCOMPARE(w->state().Local_Selecionado[7], QStringLiteral("Portaria"));
        // btp of output 4 at position 7 becomes Bp[4][7] in the state, indexed output first.
        QVERIFY(w->state().Bp[4][7]);
        QCOMPARE(w->panel().connectionText(1), QString());
        for (int p = 1; p <= kPositions; ++p) QVERIFY(!w->link().isConnected(p));
        // The access password read from the test folder, used by the tests that enter CONFIGURAR.
        QCOMPARE(w->state().SenhaSoftware, QStringLiteral("1234"));
    }

    void functionKeysOnlyOnTheControlTab() {
        test::DataFolder folder;
        auto w = startPanel(folder);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // On the control tab, F4 maximises, F3 restores and F2 opens the report window.
        w->FormKeyUp(Qt::Key_F4);
        QVERIFY(w->isMaximized());
        w->FormKeyUp(Qt::Key_F3);
        QVERIFY(!w->isMaximized());
        w->FormKeyUp(Qt::Key_F2);
        QVERIFY(w->reportWindow().isVisible());
        w->reportWindow().hide();

        // The configuration tab is showing, entered with its password.
        test::answerPassword(QStringLiteral("1234"), true);
        QTest::mouseClick(w->TabControl1->tabBar(), Qt::LeftButton, Qt::NoModifier,
                          w->TabControl1->tabBar()->tabRect(1).center());
        QTRY_VERIFY(w->state().Em_configurar && !w->configTab().accessDialog().isVisible());
        QCOMPARE(w->TabControl1->currentIndex(), 1);
        // On the configuration tab, F2, F4 and F5 do nothing: no report, no maximise, no minimise.
        for (int key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F5}) w->FormKeyUp(key);
        QVERIFY(!w->reportWindow().isVisible());
        QVERIFY(!w->isMaximized());
        QVERIFY(!w->isMinimized());
        w->FormKeyUp(Qt::Key_F1);  // help works on both tabs
        QVERIFY(w->helpWindow().isVisible());

        // A key released in a child widget reaches the window too.
        w->helpWindow().hide();
        w->TabControl1->setCurrentIndex(0);
        // The release is sent to a list inside the panel, not to the window, yet F1 still opens
        // the help.
        QTest::keyRelease(w->panel().ListBoxBotoesSup(), Qt::Key_F1);
        QVERIFY(w->helpWindow().isVisible());
    }

    void exitWritesTheSettingsRow() {
        test::DataFolder folder;
        folder.setSetting(col::Qtde_modulos, 6);
        auto w = startPanel(folder);
        w->state().Num_evento = 42;
        // A size that differs from the stored one, so the test shows the exit writes the current
        // size.
        w->setSizeCentered(580, 540, -20);  // as the configuration tab leaves it
        QSignalSpy closed(w->TimerFechar, &QTimer::timeout);
        // The exit only starts TimerFechar; the settings row is written when its timeout fires.
        w->Image1Click();
        QVERIFY(w->TimerFechar->isActive());
        // Allows up to 2000 ms for the timeout that is due after one second.
        QVERIFY(closed.wait(2000));  // one second later
        const auto s = folder.rows(kValoresTable).value(0);
        QCOMPARE(s[col::Qtde_modulos].toInt(), 6);
        QCOMPARE(s[col::Form_width].toInt(), 580);
        QCOMPARE(s[col::Form_heigth].toInt(), 540);
        // The event number held in the state is stored as the next index.
        QCOMPARE(s[col::Ultimo_indice_registrado].toInt(), 42);
        QVERIFY(!w->isVisible());
        QVERIFY(messages->entries.empty());
    }

    void exitDisconnectsEveryConnectedModuleFirst() {
        test::DataFolder folder;
        // Three simulated modules, each given "0"; moduleAt places module i + 1 on port i of the
        // simulator.
        test::Simulator sim({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        for (int i = 0; i < 3; ++i)
            folder.addModule(test::moduleAt(i + 1, sim.port(i), QStringLiteral("M%1").arg(i + 1)));
        auto w = startPanel(folder);
        for (int p = 1; p <= 3; ++p) w->link().connectClick(p);
        for (int p = 1; p <= 3; ++p) QVERIFY(w->link().isConnected(p));
        // Image1Click disconnects every module and stops its poll timer at once, before the
        // closing tick runs.
        w->Image1Click();
        for (int p = 1; p <= 3; ++p) {
            QVERIFY(!w->link().isConnected(p));
            QVERIFY(!w->link().pollTimer(p).isActive());
        }
        w->TimerFecharTimer();
        int connections = 0, disconnections = 0;
        for (const auto& r : folder.rows(kEventosTable)) {
            // Each connect and each disconnect writes one event row, so three modules give three
            // of each.
            connections += r[col::Tipo_evento].toString() == QStringLiteral("Conexão");
            disconnections += r[col::Tipo_evento].toString() == QStringLiteral("Desconexão");
        }
        QCOMPARE(connections, 3);
        QCOMPARE(disconnections, 3);
        // Four records after the start-up row: the next event number is stored.
        QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), 6);
    }

    void missingDatabaseIsReportedAndNotCreated() {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // The folder is an empty temporary directory, with no database file in it.
        TQLM_Mobile w(folder, std::make_unique<test::ToneCounter>());
        w.FormShow();
        // Exactly one error, naming both the database path and the painel-r2t6-init program.
        QCOMPARE(messages->entries.size(), size_t(1));
        QCOMPARE(messages->entries[0].kind, MessageKind::Error);
        QVERIFY(messages->entries[0].text.contains(databasePath(folder)));
        QVERIFY(messages->entries[0].text.contains(QStringLiteral("painel-r2t6-init")));
        QVERIFY(!QFileInfo::exists(databasePath(folder)));
        // The window stays up and usable; clicks do nothing harmful.
        w.panel().connectionClicked(1);
        // After the failed start, a connection click and a click on Controlar must still return
        // without further harm.
        w.ControlarClick();
    }

    void earlyStopKeepsTheDesignSize_data() {
        // 0 removes the database file, 1 overwrites it with plain text, 2 empties the settings
        // table.
        QTest::addColumn<int>("fault");
        QTest::newRow("no database file") << 0;
        QTest::newRow("a file that is not a database") << 1;
        QTest::newRow("no settings row") << 2;
    }
    void earlyStopKeepsTheDesignSize() {
        QFETCH(int, fault);
        test::DataFolder folder;
        if (fault == 0) QVERIFY(QFile::remove(folder.db()));
        if (fault == 1) {
            QFile f(folder.db());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a database\n");
        }
        if (fault == 2) folder.exec(QStringLiteral("DELETE FROM Bd_Valores"));
        auto w = startPanel(folder);
        QCOMPARE(messages->entries.size(), size_t(1));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QRect desk = w->screen()->geometry();
        // Start-up stopped before the stored size was read, so the design size 1451 x 863 stays.
        QCOMPARE(w->size(), QSize(1451, 863));
        // Unlike the stored-size case, there is no 20-pixel lift: with 1920 x 1080 the window sits
        // at (234, 108).
        QCOMPARE(w->pos(), QPoint((desk.width() - 1451) / 2, (desk.height() - 863) / 2));
    }

    void missingSettingsRowIsReported() {
        test::DataFolder folder;
        // Bd_Valores is the settings table; deleting its only row leaves start-up without
        // settings.
        folder.exec(QStringLiteral("DELETE FROM Bd_Valores"));
        auto w = startPanel(folder);
        QCOMPARE(messages->entries.size(), size_t(1));
        QVERIFY(messages->entries[0].text.contains(QStringLiteral("linha de configurações")));
        w->Image1Click();
        w->TimerFecharTimer();
        // No settings row is invented (it would carry an empty access password).
        QCOMPARE(folder.rowCount(kValoresTable), 0);
    }

    // A start-up stopped before the settings row was read stores nothing at the
    // exit and records nothing: the next run goes on after the newest record.
    void failedStartLeavesTheSettingsRowAsOnFile_data() {
        // Each damage is an SQL statement that makes start-up stop after at least one row was
        // already put in place.
        QTest::addColumn<QString>("damage");
        QTest::newRow("an Indice that is not a number")
            << QStringLiteral("UPDATE BD_Eventos SET Indice = 'abc' WHERE rowid = 2");
        QTest::newRow("a quantity that is not a number") << QStringLiteral("UPDATE Bd_Valores SET Qtde_modulos = 'x'");
        QTest::newRow("a next number above 32 bits")
            << QStringLiteral("UPDATE Bd_Valores SET Ultimo_indice_registrado = 5000000000");
    }
    void failedStartLeavesTheSettingsRowAsOnFile() {
        QFETCH(QString, damage);
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0")});
        folder.addModule(test::moduleAt(1, sim.port(0)));
        folder.addEvents(3);
        folder.setSetting(col::Qtde_modulos, 3);
        folder.setSetting(col::Ultimo_indice_registrado, 2);
        folder.setSetting(col::Form_width, 900);
        folder.setSetting(col::Form_heigth, 700);
        folder.exec(damage);
        // Snapshots of the settings row, at most its first, and of all events before start-up,
        // compared against the files after the exit.
        const QList<QVariantMap> settings = folder.rows(kValoresTable).mid(0, 1);
        const QList<QVariantMap> events = folder.rows(kEventosTable);
        auto w = startPanel(folder);
        QCOMPARE(messages->entries.size(), size_t(1));
        w->panel().connectionClicked(1);
        // Start-up may have stopped before the link existed; the check then passes without asking
        // the link.
        QVERIFY(!w->app().link() || !w->link().isConnected(1));
        w->Image1Click();
        w->TimerFecharTimer();
        QCOMPARE(folder.rows(kValoresTable).mid(0, 1), settings);
        QCOMPARE(folder.rows(kEventosTable), events);
    }

    void brokenSettingsValueStopsStartUpWithTheStorageText() {
        test::DataFolder folder;
        // A NULL width makes reading the settings row fail at that column.
        folder.exec(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(kValoresTable, col::Form_width));
        auto w = startPanel(folder);
        QCOMPARE(messages->entries.size(), size_t(1));
        QVERIFY(messages->entries[0].text.contains(col::Form_width));
        // The quantity selector is already shown, so the steps before the settings were read still
        // ran.
        QVERIFY(w->ComboBox2->isVisibleTo(w.get()));  // the steps before it ran
    }
};

// QTEST_MAIN supplies main with a QApplication, needed because these tests build widgets.
QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
