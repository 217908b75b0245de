// The main window driven the way the operator drives it: wheel turns, keys
// and clicks delivered to the widget under a point of the shown window, the
// quantity list opened and an item chosen in it, dialogs and boxes answered
// from inside their own event loops. Checked by what is shown and stored.

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/helpwindow.h"
#include "dialogs/messagebox.h"
#include "link/linkcontroller.h"
#include "panel/connectpassworddialog.h"
#include "panel/controlpanel.h"
#include "panel/deletepassworddialog.h"
#include "panel/historywindow.h"
#include "panel/reportwindow.h"
#include "storage/modulerecords.h"
#include "support/boxwatcher.h"
#include "support/operatorinput.h"
#include "support/operatortexts.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace r2t6;
using r2t6::test::kWriteLock;
using r2t6::test::OtherConnection;

namespace {

std::unique_ptr<TQLM_Mobile> shownPanel(const QString& folder) {
    auto w = std::make_unique<TQLM_Mobile>(folder, std::make_unique<test::ToneCounter>());
    w->show();  // the first show runs start-up
    if (!QTest::qWaitForWindowExposed(w.get())) qWarning("main window not exposed");
    return w;
}

// The widget under a point of the window, the point given in `of`'s coordinates,
// and the point in that widget's own coordinates.
std::pair<QWidget*, QPoint> under(QWidget* of, QPoint local) {
    QWidget* window = of->window();
    const QPoint inWindow = of->mapTo(window, local);
    QWidget* target = window->childAt(inWindow);
    if (!target) target = window;
    return {target, target->mapFrom(window, inWindow)};
}

void click(QWidget* of, QPoint local) {
    auto [target, at] = under(of, local);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}
void click(QWidget* of) { click(of, of->rect().center()); }

void wheel(QWidget* of, QPoint local, int deltaY) {
    auto [target, at] = under(of, local);
    QWheelEvent e(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

QTabBar* tabBar(TQLM_Mobile& w) { return w.TabControl1->tabBar(); }
QPoint tabCentre(TQLM_Mobile& w, int index) { return tabBar(w)->tabRect(index).center(); }

// The ways a tab widget changes its page, from the page given to the other one.
// (Ctrl+PgDown changes nothing in the tab widget of the Qt in use.)
enum class Way { Click, Wheel, ArrowKey, CtrlTab, Code };

void changePage(TQLM_Mobile& w, Way way, int to) {
    QTabBar* bar = tabBar(w);
    const bool forward = to > w.TabControl1->currentIndex();
    switch (way) {
        case Way::Click:
            click(bar, tabCentre(w, to));
            break;
        case Way::Wheel:  // turning towards the operator moves right
            wheel(bar, tabCentre(w, w.TabControl1->currentIndex()), forward ? -120 : 120);
            break;
        case Way::ArrowKey:
            bar->setFocus(Qt::TabFocusReason);
            QTest::keyClick(bar, forward ? Qt::Key_Right : Qt::Key_Left);
            break;
        case Way::CtrlTab:  // from a widget inside the tab widget
            QTest::keyClick(bar, Qt::Key_Tab, forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case Way::Code:
            w.TabControl1->setCurrentIndex(to);
            break;
    }
}

// What was on screen when the next modal window opened; it is then answered.
struct ModalSeen {
    bool opened = false;
    QString name;
    int tab = -1;
    bool configuring = false;
};

// Answers the access dialog: empty `password` presses "Sair", otherwise the
// password is typed and Enter released in the field.
void answerAccess(TQLM_Mobile* w, ModalSeen* seen, const QString& password) {
    test::whenModalOpens([=](QWidget* dialog) {
        seen->opened = true;
        seen->name = dialog->objectName();
        seen->tab = w->TabControl1->currentIndex();
        seen->configuring = w->state().Em_configurar;
        auto* d = qobject_cast<AccessPasswordDialog*>(dialog);
        if (!d) return;
        if (password.isNull()) {
            click(d->Button2);
            return;
        }
        QTest::keyClicks(d->Edit1, password);
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
}

// Clicks CONFIGURAR and gives the right password.
bool enterConfiguration(TQLM_Mobile& w, const QString& password = QStringLiteral("1234")) {
    ModalSeen seen;
    answerAccess(&w, &seen, password);
    click(tabBar(w), tabCentre(w, 1));
    (void)QTest::qWaitFor([&] { return seen.opened && !w.configTab().accessDialog().isVisible(); }, 5000);
    return seen.opened && w.TabControl1->currentIndex() == 1 && w.state().Em_configurar;
}

// The quantity selector's list: opened with a click, an item chosen in it.
enum class Pick { Mouse, Keys, Escape };

bool openList(QComboBox* box) {
    click(box);
    return QTest::qWaitFor([box] { return box->view()->isVisible(); }, 2000);
}

void choose(QComboBox* box, Pick how, int index, int downs) {
    QVERIFY(openList(box));
    QAbstractItemView* view = box->view();
    if (how == Pick::Mouse) {
        // A release this soon after the opening click counts as that click's own.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = view->visualRect(box->model()->index(index, 0)).center();
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        for (int i = 0; i < downs; ++i) QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, how == Pick::Keys ? Qt::Key_Return : Qt::Key_Escape);
    }
    QTRY_VERIFY(!view->isVisible());
}

// Rows of a copy of one database file, read on their own (no log beside them).
QList<QVariantMap> rowsOf(const QString& file, const QString& sql) {
    QList<QVariantMap> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVariantMap row;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                row[QString::fromUtf8(sqlite3_column_name(s, c))] =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
            out << row;
        }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

const char* const kOldReader = "BEGIN; SELECT count(*) FROM BD_Eventos;";

int countEvents(const test::DataFolder& folder, const QString& type) {
    int n = 0;
    for (const auto& r : folder.rows(kEventosTable)) n += r[col::Tipo_evento].toString() == type;
    return n;
}

QStringList errors(const MessageRecorder& m) {
    QStringList out;
    for (const auto& e : m.entries)
        if (e.kind == MessageKind::Error) out << e.text;
    return out;
}

// Answers each modal window as soon as it shows, before the window system has
// told the application it is active: the i-th one gets the i-th answer, typed
// into its focus widget and closed with the key. Operators answering fast and
// scripted input do the same.
class AnswerAtOnce : public QObject {
public:
    struct Answer {
        QString text;
        Qt::Key closing;
    };
    explicit AnswerAtOnce(QList<Answer> answers) : answers_(std::move(answers)) { qApp->installEventFilter(this); }
    int answered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow() && w->isModal() && !answers_.isEmpty()) {
            const Answer a = answers_.takeFirst();
            QMetaObject::invokeMethod(
                this,
                [this, w = QPointer<QWidget>(w), a] {
                    if (!w) return;
                    QWidget* focus = w->focusWidget() ? w->focusWidget() : w.data();
                    if (!a.text.isEmpty()) QTest::keyClicks(focus, a.text);
                    QTest::keyClick(focus, a.closing);
                    ++answered;
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<Answer> answers_;
};
}  // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Pick)
Q_DECLARE_METATYPE(QList<AnswerAtOnce::Answer>)

class TstOperatorInput : public QObject {
    Q_OBJECT

    MessageRecorder recorder;
    ScopedMessageSink sink{&recorder};

private slots:
    void init() { recorder.clear(); }

    // ---- the two tabs ---------------------------------------------------------

    void everyWayOntoConfigurarAsksThePassword_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("password");  // null: "Sair"
        const QList<std::pair<const char*, Way>> ways = {{"click", Way::Click},
                                                         {"wheel", Way::Wheel},
                                                         {"arrow key", Way::ArrowKey},
                                                         {"Ctrl+Tab", Way::CtrlTab},
                                                         {"code", Way::Code}};
        for (const auto& [name, way] : ways) {
            QTest::addRow("%s, Sair", name) << way << QString();
            QTest::addRow("%s, password", name) << way << QStringLiteral("1234");
        }
    }
    void everyWayOntoConfigurarAsksThePassword() {
        QFETCH(Way, way);
        QFETCH(QString, password);
        test::DataFolder folder;
        folder.setSetting(col::Form_width, 592);
        folder.setSetting(col::Form_heigth, 450);
        auto w = shownPanel(folder.path());
        QCOMPARE(w->size(), QSize(592, 450));

        ModalSeen seen;
        answerAccess(w.get(), &seen, password);
        changePage(*w, way, 1);
        // Whatever moved the page, the editor is never showing without the dialog.
        QVERIFY(w->TabControl1->currentIndex() == 0 || w->state().Em_configurar);
        QTRY_VERIFY(seen.opened);
        QCOMPARE(seen.name, QStringLiteral("DigitarSenha"));
        QCOMPARE(seen.tab, 1);
        QVERIFY(seen.configuring);
        QTRY_VERIFY(!w->configTab().accessDialog().isVisible());

        if (password.isNull()) {
            QCOMPARE(w->TabControl1->currentIndex(), 0);
            QVERIFY(!w->state().Em_configurar);
            QCOMPARE(w->size(), QSize(592, 450));
            // Nothing is left over that would let the next click skip the dialog.
            ModalSeen again;
            answerAccess(w.get(), &again, QString());
            click(tabBar(*w), tabCentre(*w, 1));
            QTRY_VERIFY(again.opened);
            QTRY_COMPARE(w->TabControl1->currentIndex(), 0);
        } else {
            QCOMPARE(w->TabControl1->currentIndex(), 1);
            QVERIFY(w->state().Em_configurar);
            QVERIFY(w->configTab().locations().ImgNovo->isEnabled());
            QCOMPARE(w->size(), QSize(580, 540));
            QVERIFY(!w->ComboBox2->isEnabled());
        }
    }

    void everyWayOffConfigurarIsAControlarClick_data() {
        QTest::addColumn<Way>("way");
        QTest::newRow("click") << Way::Click;
        QTest::newRow("wheel") << Way::Wheel;
        QTest::newRow("arrow key") << Way::ArrowKey;
        QTest::newRow("Ctrl+Shift+Tab") << Way::CtrlTab;
        QTest::newRow("code") << Way::Code;
    }
    void everyWayOffConfigurarIsAControlarClick() {
        QFETCH(Way, way);
        test::DataFolder folder;
        folder.setSetting(col::Form_width, 592);
        folder.setSetting(col::Form_heigth, 450);
        test::ModuleRecord m;
        m.local = QStringLiteral("Portaria");
        folder.addModule(m);
        auto w = shownPanel(folder.path());
        QVERIFY(enterConfiguration(*w));
        // A record changed meanwhile shows once the panel is refreshed.
        folder.exec(QStringLiteral("UPDATE %1 SET %2 = 'PORTAO' WHERE %3 = 'Portaria'")
                        .arg(kValoresTable, col::inputName(1), col::Local));

        changePage(*w, way, 0);
        QTRY_COMPARE(w->TabControl1->currentIndex(), 0);
        QVERIFY(!w->state().Em_configurar);
        QCOMPARE(w->width(), 592);  // the width before CONFIGURAR; the height stays
        QVERIFY(w->ComboBox2->isEnabled());
        QCOMPARE(w->panel().text(1, Cell::Input, 1), QStringLiteral("PORTAO"));

        ModalSeen again;
        answerAccess(w.get(), &again, QString());
        click(tabBar(*w), tabCentre(*w, 1));
        QTRY_VERIFY(again.opened);
        QCOMPARE(again.tab, 1);
        QTRY_COMPARE(w->TabControl1->currentIndex(), 0);
        QVERIFY(recorder.entries.empty());
    }

    // ---- function keys --------------------------------------------------------

    void functionKeysFollowTheTab() {
        test::DataFolder folder;
        folder.setSetting(col::Form_width, 592);
        folder.setSetting(col::Form_heigth, 450);
        auto w = shownPanel(folder.path());
        QWidget* inside = w->panel().ListBoxBotoesSup();
        QTest::keyClick(inside, Qt::Key_F4);
        QTRY_VERIFY(w->isMaximized());
        QTest::keyClick(inside, Qt::Key_F3);
        QTRY_VERIFY(!w->isMaximized());
        QTest::keyClick(inside, Qt::Key_F2);
        QVERIFY(w->reportWindow().isVisible());
        w->reportWindow().hide();
        QTest::keyClick(inside, Qt::Key_F6);
        QVERIFY(w->historyWindow().isVisible());
        QVERIFY(w->app().history());  // start-up's history, given to the window
        QCOMPARE(w->historyWindow().history(), w->app().history());
        QVERIFY(w->historyWindow().ButtonFiltrar->isEnabled());
        QVERIFY(!w->reportWindow().isVisible());
        w->historyWindow().hide();

        QVERIFY(enterConfiguration(*w));
        QWidget* editor = w->configTab().locations().ComboBoxLocal;
        for (auto key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6}) QTest::keyClick(editor, key);
        QVERIFY(!w->reportWindow().isVisible());
        QVERIFY(!w->historyWindow().isVisible());
        QVERIFY(!w->isMaximized());
        QVERIFY(!w->isMinimized());
        QCOMPARE(w->size(), QSize(580, 540));
        QTest::keyClick(editor, Qt::Key_F1);  // help on both tabs
        QVERIFY(w->helpWindow().isVisible());
    }

    // ---- modal windows ----------------------------------------------------------

    void keyboardComesBackAfterModalWindows_data() {
        QTest::addColumn<QList<AnswerAtOnce::Answer>>("answers");
        QTest::addColumn<int>("tab");
        using A = AnswerAtOnce::Answer;
        QTest::addRow("Escape on the access dialog") << QList<A>{{{}, Qt::Key_Escape}} << 0;
        QTest::addRow("wrong password, then its box")
            << QList<A>{{QStringLiteral("9"), Qt::Key_Return}, {{}, Qt::Key_Return}} << 0;
        QTest::addRow("right password") << QList<A>{{QStringLiteral("1234"), Qt::Key_Return}} << 1;
    }
    void keyboardComesBackAfterModalWindows() {
        QFETCH(QList<AnswerAtOnce::Answer>, answers);
        QFETCH(int, tab);
        MessageBoxSink boxes;
        ScopedMessageSink real{&boxes};
        test::DataFolder folder;
        auto w = shownPanel(folder.path());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        AnswerAtOnce answer(answers);
        click(tabBar(*w), tabCentre(*w, 1));
        QTRY_COMPARE(answer.answered, answers.size());
        QTest::qWait(100);  // whatever the window system still had to report
        QCOMPARE(w->TabControl1->currentIndex(), tab);
        QCOMPARE(QApplication::activeWindow(), w.get());
        QVERIFY(w->isActiveWindow());
    }

    // ---- the quantity selector --------------------------------------------------

    void chosenItemGivesItsLayout_data() {
        QTest::addColumn<int>("stored");  // Qtde_modulos at start
        QTest::addColumn<Pick>("how");
        QTest::addColumn<int>("item");   // by mouse
        QTest::addColumn<int>("downs");  // by keys
        QTest::addColumn<int>("index");  // selected afterwards
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("lastPosition");  // highest position laid out
        const QList<std::pair<QSize, int>> table = {{{300, 450}, 1}, {{400, 450}, 2},  {{592, 450}, 3}, {{785, 450}, 4},
                                                    {{980, 450}, 5}, {{975, 760}, 10}, {{975, 760}, 15}};
        for (int q = 0; q < 7; ++q)
            QTest::addRow("mouse, item %d as the first choice", q)
                << 0 << Pick::Mouse << q << 0 << q << table[q].first << table[q].second;
        QTest::newRow("mouse, 03 while >10 is selected") << 7 << Pick::Mouse << 2 << 0 << 2 << QSize(592, 450) << 3;
        QTest::newRow("mouse, 01 while 02 is selected") << 2 << Pick::Mouse << 0 << 0 << 0 << QSize(300, 450) << 1;
        QTest::newRow("mouse, the item already selected") << 4 << Pick::Mouse << 3 << 0 << 3 << QSize(785, 450) << 4;
        QTest::newRow("keys, Down and Enter from 05") << 5 << Pick::Keys << 0 << 1 << 5 << QSize(975, 760) << 10;
        QTest::newRow("keys, Down Down and Enter from 01") << 1 << Pick::Keys << 0 << 2 << 2 << QSize(592, 450) << 3;
        QTest::newRow("keys, Escape changes nothing") << 3 << Pick::Escape << 0 << 2 << 2 << QSize(975, 760) << 15;
    }
    void chosenItemGivesItsLayout() {
        QFETCH(int, stored);
        QFETCH(Pick, how);
        QFETCH(int, item);
        QFETCH(int, downs);
        QFETCH(int, index);
        QFETCH(QSize, size);
        QFETCH(int, lastPosition);
        test::DataFolder folder;  // 975 × 760 stored
        folder.setSetting(col::Qtde_modulos, stored);
        auto w = shownPanel(folder.path());
        QCOMPARE(w->size(), QSize(975, 760));

        choose(w->ComboBox2, how, item, downs);
        QCOMPARE(w->ComboBox2->currentIndex(), index);
        QCOMPARE(w->size(), size);
        for (int p = 1; p <= kPositions; ++p)
            QVERIFY2(w->panel().positionVisible(p) == (p <= lastPosition), qPrintable(QString::number(p)));
        if (how != Pick::Escape) {
            QCOMPARE(w->state().Largura_form, size.width());
            QCOMPARE(w->state().Altura_form, size.height());
        }
        // The size survives the trip to the window system.
        QTest::qWait(20);
        QCOMPARE(w->size(), size);
    }

    void maximisedWindowKeepsItsSize() {
        test::DataFolder folder;
        folder.setSetting(col::Form_width, 1025);  // starts maximised
        auto w = shownPanel(folder.path());
        QTRY_VERIFY(w->isMaximized());
        const QSize full = w->size();
        choose(w->ComboBox2, Pick::Mouse, 1, 0);  // "02"
        QVERIFY(w->isMaximized());
        QCOMPARE(w->size(), full);
        QCOMPARE(w->state().Largura_form, 400);
        QCOMPARE(w->state().Altura_form, 450);
        QVERIFY(w->panel().positionVisible(2));
        QVERIFY(!w->panel().positionVisible(3));
        // Back to normal with F3, the next choice gives its size.
        QTest::keyClick(w->panel().ListBoxBotoesSup(), Qt::Key_F3);
        QTRY_VERIFY(!w->isMaximized());
        choose(w->ComboBox2, Pick::Mouse, 0, 0);
        QCOMPARE(w->size(), QSize(300, 450));
    }

    void disabledSelectorChangesNothing() {
        test::DataFolder folder;
        folder.setSetting(col::Qtde_modulos, 3);
        auto w = shownPanel(folder.path());
        QVERIFY(enterConfiguration(*w));
        QVERIFY(!w->ComboBox2->isEnabled());
        click(w->ComboBox2);
        QTest::qWait(50);
        QVERIFY(!w->ComboBox2->view()->isVisible());
        QCOMPARE(w->size(), QSize(580, 540));
        QCOMPARE(w->ComboBox2->currentIndex(), 2);
    }

    // At each quantity the operator chooses, the control page shows all its
    // cells at the window's size with no scroll bar, in the Linux style and in
    // the Windows one; and the keyboard never rests on the scrolling page,
    // which would show no focus.
    void chosenQuantityShowsItsPageWhole_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("item");
        const char* names[] = {"01", "02", "03", "04", "05", ">5", ">10"};
        for (const char* style : {"Fusion", "Windows"})
            for (int q = 0; q < 7; ++q) QTest::addRow("%s, %s", style, names[q]) << QString::fromLatin1(style) << q;
    }
    void chosenQuantityShowsItsPageWhole() {
        QFETCH(QString, style);
        QFETCH(int, item);
        struct StyleFor {
            QString was = QApplication::style()->name();
            explicit StyleFor(const QString& name) { QApplication::setStyle(name); }
            ~StyleFor() { QApplication::setStyle(was); }
        } styled(style);
        QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
        test::DataFolder folder;
        auto w = shownPanel(folder.path());
        choose(w->ComboBox2, Pick::Mouse, item, 0);
        QCOMPARE(w->size(), QSize(quantitySize(item).width, quantitySize(item).height));
        QApplication::processEvents();

        auto* page = w->findChild<QScrollArea*>(QStringLiteral("ControlarArea"));
        QVERIFY(page);
        QVERIFY(!page->horizontalScrollBar()->isVisible());
        QVERIFY(!page->verticalScrollBar()->isVisible());
        QCOMPARE(page->widget()->pos(), QPoint(0, 0));
        QVERIFY(!qobject_cast<QScrollArea*>(QApplication::focusWidget()));
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Tab);
            QVERIFY2(!qobject_cast<QScrollArea*>(QApplication::focusWidget()), qPrintable(QString::number(i)));
        }
    }

    // ---- the header band ----------------------------------------------------------

    // At every chosen quantity "Qtde:", the whole selector and the exit image
    // stand apart, each answering its own clicks; the brand gives way.
    void headerKeepsSelectorAndExitApart_data() {
        QTest::addColumn<int>("item");
        const char* names[] = {"01", "02", "03", "04", "05", ">5", ">10"};
        for (int q = 0; q < 7; ++q) QTest::addRow("%s", names[q]) << q;
    }
    void headerKeepsSelectorAndExitApart() {
        QFETCH(int, item);
        test::DataFolder folder;
        auto w = shownPanel(folder.path());
        choose(w->ComboBox2, Pick::Mouse, item, 0);
        QCOMPARE(w->size(), QSize(quantitySize(item).width, quantitySize(item).height));
        QApplication::processEvents();

        QWidget* band = w->Rectangle1;
        QCOMPARE(band->width(), w->width());
        const QRect label = w->Label4->geometry(), selector = w->ComboBox2->geometry(), exit = w->Image1->geometry();
        for (QWidget* part : QList<QWidget*>{w->Label4, w->ComboBox2, w->Image1}) {
            QVERIFY2(part->isVisible(), qPrintable(part->objectName()));
            QVERIFY2(band->rect().contains(part->geometry()), qPrintable(part->objectName()));
            QVERIFY2(part->width() >= part->sizeHint().width(), qPrintable(part->objectName()));
        }
        QVERIFY(label.right() < selector.left());
        QVERIFY(selector.right() < exit.left());
        QCOMPARE(band->width() - 1 - exit.right(), 10);
        const QList<QLabel*> brand = band->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^LabelMarca")));
        QCOMPARE(brand.size(), 2);
        for (QLabel* b : brand) {
            // Shown whole or not at all, and never under "Qtde:".
            if (w->width() >= 592) QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
            if (!b->isVisible()) continue;
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
            QVERIFY(b->geometry().right() < label.left());
        }

        // Where the operator points, the widget meant is the one hit.
        const QPoint arrow = band->mapTo(w.get(), QPoint(selector.right() - 4, selector.center().y()));
        QCOMPARE(test::widgetAt(w.get(), arrow), static_cast<QWidget*>(w->ComboBox2));
        QCOMPARE(test::widgetAt(w.get(), test::middleOf(w->Image1)), static_cast<QWidget*>(w->Image1));
        QCOMPARE(test::widgetAt(w.get(), test::middleOf(w->Label4)), static_cast<QWidget*>(w->Label4));
        // A click on the selector's arrow opens its list and leaves the program running.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        test::clickAt(w.get(), arrow);
        QTRY_VERIFY(w->ComboBox2->view()->isVisible());
        QVERIFY(!w->TimerFechar->isActive());
        QTest::keyClick(w->ComboBox2->view(), Qt::Key_Escape);
        QTRY_VERIFY(!w->ComboBox2->view()->isVisible());
        QTest::qWait(1100);  // what an exit would have taken
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(quantitySize(item).width, quantitySize(item).height));
    }

    // ---- a link the module reset before sending a byte --------------------------

    // The query "is it connected?" fails for such a link, but its socket is open
    // and its poll timer runs: it is closed and recorded like any other.
    void resetLinkIsClosedAndRecorded_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("access password accepted") << "configurar";
        QTest::newRow("exit image") << "exit";
        QTest::newRow("CONTROLAR clicked") << "controlar";
    }
    void resetLinkIsClosedAndRecorded() {
        QFETCH(QString, how);
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0:12345:abort")});
        folder.addModule(test::moduleAt(1, sim.port(0), QStringLiteral("Doca")));
        auto w = shownPanel(folder.path());
        LinkController& link = w->link();
        test::clickAt(w.get(), test::cellPoint(w->panel(), w.get(), 1, Cell::Connection));
        QCOMPARE(w->panel().connectionText(1), QStringLiteral("Doca\rConectado"));
        // The reset is in: the query fails from now on, the timer still ticks.
        QVERIFY(QTest::qWaitFor([&] { return !link.isConnected(1); }, 5000));
        QVERIFY(link.pollTimer(1).isActive());
        QCOMPARE(countEvents(folder, QStringLiteral("Conexão")), 1);

        if (how == u"exit") {
            click(w->Image1);
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
            QVERIFY(recorder.entries.empty());
        } else if (how == u"controlar") {
            // The refresh shows the link closed: it is closed, recorded, and no
            // timer polls on towards a loss box 15 s later.
            click(tabBar(*w), tabCentre(*w, 0));
            QTRY_COMPARE(w->panel().connectionText(1), QStringLiteral("Doca\rDesconectado"));
            QVERIFY(!link.pollTimer(1).isActive());
            QVERIFY(!link.client(1).isOpen());
            QVERIFY(recorder.entries.empty());
        } else {
            QVERIFY(enterConfiguration(*w));
            QCOMPARE(recorder.texts(), QStringList{test::texto::kAllDisconnected});
            QCOMPARE(w->panel().connectionText(1), QStringLiteral("Doca\rDesconectado"));
            QVERIFY(!link.pollTimer(1).isActive());
            QVERIFY(!link.client(1).isOpen());
        }
        QCOMPARE(countEvents(folder, QStringLiteral("Desconexão")), 1);
    }

    // The right password confirmed, and in the same pass the panel begins to
    // leave (a signal's first step): the answer starts nothing.
    void endingAsAPasswordIsConfirmedStartsNothing_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("connection password") << "connect";
        QTest::newRow("delete password") << "delete";
    }
    void endingAsAPasswordIsConfirmedStartsNothing() {
        QFETCH(QString, dialog);
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0")});
        test::ModuleRecord m = test::moduleAt(1, sim.port(0), QStringLiteral("Doca"));
        m.senha = QStringLiteral("abc");
        folder.addModule(m);
        folder.addEvents(5);
        auto w = shownPanel(folder.path());
        const auto eventsBefore = folder.rows(kEventosTable);
        const bool connect = dialog == u"connect";
        QDialog* box = connect ? static_cast<QDialog*>(&w->connectPasswordDialog()) : w->reportWindow().senhaApaga();
        const QString password = connect ? m.senha : w->state().SenhaSoftware;
        bool answered = false;
        QTimer::singleShot(0, box, [&] {
            QTRY_VERIFY(box->isVisible());
            QLineEdit* field = connect ? w->connectPasswordDialog().Edit1 : w->reportWindow().senhaApaga()->Edit1;
            QTest::keyClicks(field, password);
            QTest::keyClick(field, Qt::Key_Return);
            w->beginLeaving();
            answered = true;
        });
        if (connect) {
            test::clickAt(w.get(), test::cellPoint(w->panel(), w.get(), 1, Cell::Connection));
        } else {
            QTest::keyClick(w.get(), Qt::Key_F2);
            QTRY_VERIFY(w->reportWindow().isVisible());
            click(w->reportWindow().Button1);
        }
        QTRY_VERIFY(answered);
        QVERIFY(!box->isVisible());
        QTest::qWait(100);
        QVERIFY(!w->link().client(1).isOpen());
        QCOMPARE(folder.rows(kEventosTable), eventsBefore);
    }

    // ---- the exit image ---------------------------------------------------------

    void exitLeavesBdCompleteByItself() {
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0")});
        test::ModuleRecord m;
        m.porta = QString::number(sim.port(0));
        folder.addModule(m);
        folder.setSetting(col::Qtde_modulos, 1);
        auto w = shownPanel(folder.path());
        w->link().connectClick(1);
        QVERIFY(w->link().isConnected(1));
        click(w->Image1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(recorder.entries.empty());

        // Bd alone, copied without anything beside it.
        QTemporaryDir copy;
        const QString alone = copy.path() + QStringLiteral("/Bd");
        QVERIFY(QFile::copy(folder.db(), alone));
        const auto events =
            rowsOf(alone, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(col::Tipo_evento, kEventosTable));
        QStringList types;
        for (const auto& r : events) types << r[col::Tipo_evento].toString();
        QVERIFY2(types.contains(QStringLiteral("Conexão")), qPrintable(types.join(',')));
        QVERIFY(types.contains(QStringLiteral("Desconexão")));
        const auto settings =
            rowsOf(alone, QStringLiteral("SELECT * FROM %1 ORDER BY rowid LIMIT 1").arg(kValoresTable));
        QCOMPARE(settings.value(0).value(col::Ultimo_indice_registrado).toInt(), 2);
        QCOMPARE(settings.value(0).value(col::Qtde_modulos).toInt(), 1);
    }

    void exitWithTheFileLocked_data() {
        QTest::addColumn<bool>("released");  // the other program lets go within the closing second
        QTest::addColumn<bool>("byClose");   // a close from the window system instead of the exit image
        QTest::newRow("lock released, exit image") << true << false;
        QTest::newRow("lock still held, exit image") << false << false;
        QTest::newRow("lock still held, window closed") << false << true;
    }
    void exitWithTheFileLocked() {
        QFETCH(bool, released);
        QFETCH(bool, byClose);
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0"), QStringLiteral("0")});
        for (int i = 0; i < 2; ++i)
            folder.addModule(test::moduleAt(i + 1, sim.port(i), QStringLiteral("M%1").arg(i + 1)));
        auto w = shownPanel(folder.path());
        for (int p = 1; p <= 2; ++p) w->link().connectClick(p);
        QVERIFY(w->link().isConnected(1) && w->link().isConnected(2));

        // One try is enough: the disconnection records wait for the file and
        // the closing tick writes them, or says how many it could not.
        auto lock = std::make_unique<OtherConnection>(folder.db(), kWriteLock);
        QVERIFY(lock->ok());
        if (byClose)
            w->close();
        else
            click(w->Image1);
        QCOMPARE(errors(recorder).size(), 1);  // told once that the file refuses
        QVERIFY(!w->link().client(1).isOpen() && !w->link().client(2).isOpen());
        if (released) lock.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        lock.reset();
        QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(countEvents(folder, QStringLiteral("Conexão")), 2);  // nothing stored is lost
        if (released) {
            QCOMPARE(errors(recorder).size(), 1);
            const auto rows = folder.rows(kEventosTable);
            QCOMPARE(rows.value(rows.size() - 2).value(col::Descricao).toString(),
                     QStringLiteral("Desconectado de M1"));
            QCOMPARE(rows.value(rows.size() - 1).value(col::Descricao).toString(),
                     QStringLiteral("Desconectado de M2"));
            QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), 4);
        } else {
            QCOMPARE(errors(recorder).size(), 2);
            QVERIFY2(errors(recorder)[1].startsWith(QStringLiteral("2 registro(s) de evento não puderam ser gravados")),
                     qPrintable(errors(recorder)[1]));
            QCOMPARE(countEvents(folder, QStringLiteral("Desconexão")), 0);
            QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), 2);
        }
    }

    void closingTickFailureIsReadBeforeTheEnd_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("settingsStored");
        QTest::newRow("settings row locked") << QString::fromLatin1(kWriteLock) << false;
        QTest::newRow("log kept by an old reader") << QString::fromLatin1(kOldReader) << true;
    }
    void closingTickFailureIsReadBeforeTheEnd() {
        QFETCH(QString, other);
        QFETCH(bool, settingsStored);
        test::DataFolder folder;
        folder.setSetting(col::Ultimo_indice_registrado, 7);
        folder.addEvents(10);
        auto w = shownPanel(folder.path());
        w->state().Num_evento = 9;
        OtherConnection holder(folder.db(), other.toLatin1().constData());
        QVERIFY(holder.ok());

        // The window system's boxes, not the recorder: one is found among the
        // top-level windows and answered with a key.
        MessageBoxSink boxes;
        ScopedMessageSink real(&boxes);
        test::BoxWatcher seen(true, 20);
        bool mainShown = false;
        seen.onOpen = [&mainShown, &w](QMessageBox*) { mainShown = w->isVisible(); };
        click(w->Image1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 8000);
        QVERIFY(seen.first().found);
        QVERIFY(mainShown);  // the program was still there while the box was read
        QVERIFY2(seen.first().text.contains(test::texto::kInUse), qPrintable(seen.first().text));
        QVERIFY(seen.first().text.contains(QStringLiteral("checkpoint")));

        // Nothing is lost: the log stays beside the file for the next start.
        QCOMPARE(folder.rowCount(kEventosTable), 10);
        QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), settingsStored ? 9 : 7);
    }

    // ---- a start-up that could not open the tables ------------------------------

    void withoutTablesEveryActionIsSafe_data() {
        QTest::addColumn<QByteArray>("file");  // what stands where Bd should be; empty: nothing
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("not a database") << QByteArray("this is not a database file, just some text\n");
    }
    void withoutTablesEveryActionIsSafe() {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        if (!file.isEmpty()) {
            QFile f(databasePath(folder));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        auto w = shownPanel(folder);
        QCOMPARE(errors(recorder).size(), 1);  // start-up's message
        recorder.clear();

        // Cells: nothing to connect.
        QListWidget* sup = w->panel().ListBoxBotoesSup();
        click(sup->viewport(), w->panel().cellRect(1, Cell::Connection).center());
        click(sup->viewport(), w->panel().cellRect(1, Cell::Output, 1).center());
        QVERIFY(recorder.entries.empty());

        // CONFIGURAR with the empty password that the missing settings leave.
        QVERIFY(enterConfiguration(*w, QString::fromLatin1("")));
        ConfigTab& c = w->configTab();
        // The editors refuse with the storage message instead of touching tables.
        click(c.locations().ComboBoxLocal);
        if (c.locations().ComboBoxLocal->view()->isVisible())
            QTest::keyClick(c.locations().ComboBoxLocal->view(), Qt::Key_Escape);
        click(c.locations().ImgNovo);
        QTest::keyClicks(c.locations().EditLocal, QStringLiteral("Sala"));
        click(c.locations().ButtonConfirma);
        click(c.locations().ImgDelete);
        click(c.io().ImgGrava);
        QVERIFY(!recorder.entries.empty());
        for (const auto& e : recorder.entries)
            if (e.kind == MessageKind::Error) QVERIFY2(e.text.contains(databasePath(folder)), qPrintable(e.text));

        // Back to CONTROLAR by a wheel turn, then the function keys.
        changePage(*w, Way::Wheel, 0);
        QTRY_COMPARE(w->TabControl1->currentIndex(), 0);
        QVERIFY(!w->state().Em_configurar);
        QTest::keyClick(sup, Qt::Key_F2);
        QVERIFY(w->reportWindow().isVisible());
        // Deleting the event records is refused before any password is asked.
        recorder.clear();
        click(w->reportWindow().Button1);
        QCOMPARE(errors(recorder).size(), 1);
        QVERIFY(errors(recorder)[0].contains(QStringLiteral("Banco de dados não aberto")));
        QVERIFY(!QApplication::activeModalWidget());
        QTest::keyClick(sup, Qt::Key_F1);
        QVERIFY(w->helpWindow().isVisible());
        w->reportWindow().hide();
        w->helpWindow().hide();

        // And out.
        recorder.clear();
        click(w->Image1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(recorder.entries.empty());
        QVERIFY(file.isEmpty() ? !QFile::exists(databasePath(folder))
                               : QFile(databasePath(folder)).size() == file.size());
    }
};

QTEST_MAIN(TstOperatorInput)
#include "tst_operatorinput.moc"
