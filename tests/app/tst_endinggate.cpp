// What an ending from outside finds open: right-click menus, lists, dialogs and
// other modal windows, each running a loop its caller waits in. Opened the way
// the operator opens them (a right-click on the help text's scroll bar), they
// must all return once the ending closes them; and while the panel is leaving,
// only the input that dismisses a popup reaches it.

#include "app/endinggate.h"
#include "app/modalfocus.h"
#include "dialogs/helpwindow.h"
#include "support/operatorinput.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

using namespace r2t6;

namespace {

// A right-click at the middle of a widget, as the mouse gives it: through its
// window, where the click becomes a context menu request.
void rightClick(QWidget* w) {
    QWidget* window = w->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, w->mapTo(window, w->rect().center()));
}

// A modal window that is not a dialog: whoever opened it waits in its loop until it closes.
class LoopWindow : public QWidget {
public:
    void run() {
        setWindowModality(Qt::ApplicationModal);
        show();
        loop_.exec();
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        loop_.quit();
        QWidget::closeEvent(e);
    }

private:
    QEventLoop loop_;
};

// What a row opens; returns when what it opened has gone.
using Opener = std::function<void()>;

// Whatever the closing left open, closed by hand so that the test can go on.
void forceClosed() {
    while (QWidget* p = QApplication::activePopupWidget()) p->hide();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->isModal() || qobject_cast<QDialog*>(w))) w->close();
}

}  // namespace

Q_DECLARE_METATYPE(Opener)

class TstEndingGate : public QObject {
    Q_OBJECT

    HelpWindow help;
    QDialog dialog;
    QLineEdit* dialogField = nullptr;
    QComboBox combo;
    LoopWindow loopWindow;

private slots:
    void initTestCase() {
        help.showHelp();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QVERIFY(help.Memo1->verticalScrollBar()->isVisible());
        dialogField = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(dialogField);
        combo.addItems({QStringLiteral("um"), QStringLiteral("dois")});
        QVERIFY(test::showOnScreen(&combo));
    }
    // A row that failed leaves nothing open for the next one.
    void cleanup() { forceClosed(); }

    void closingEndsEveryNestedLoop_data() {
        QTest::addColumn<Opener>("open");
        QTest::newRow("help text's scroll bar menu") << Opener([this] { rightClick(help.Memo1->verticalScrollBar()); });
        QTest::newRow("help text's own menu") << Opener([this] { rightClick(help.Memo1->viewport()); });
        QTest::newRow("combo list (no loop)") << Opener([this] { QTest::mouseClick(&combo, Qt::LeftButton); });
        QTest::newRow("dialog") << Opener([this] { dialog.exec(); });
        QTest::newRow("menu over a dialog") << Opener([this] {
            QTimer::singleShot(0, dialogField, [this] { rightClick(dialogField); });
            dialog.exec();
        });
        QTest::newRow("modal window with a loop of its own") << Opener([this] { loopWindow.run(); });
    }
    void closingEndsEveryNestedLoop() {
        QFETCH(Opener, open);
        bool returned = false, seenOpen = false, closed = false, forced = false;
        QTimer::singleShot(0, this, [&] {
            open();
            returned = true;
        });
        // Runs inside the loop the row opened (or after it, when it has none).
        QTimer::singleShot(50, this, [&] {
            seenOpen = QApplication::activePopupWidget() || QApplication::activeModalWidget();
            EndingGate::closeOpenWindows();
            closed = true;
        });
        QTimer::singleShot(3000, this, [&] {
            if (returned) return;
            forced = true;
            forceClosed();
        });
        QTRY_VERIFY_WITH_TIMEOUT(returned && closed, 5000);
        QVERIFY(seenOpen);
        QVERIFY2(!forced, "a loop was still running after the windows were closed");
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void leavingLetsOnlyADismissalReachAPopup_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape") << QStringLiteral("escape") << true;
        QTest::newRow("press outside") << QStringLiteral("outside") << true;
        QTest::newRow("click on an item") << QStringLiteral("item") << false;
        QTest::newRow("Return on an item") << QStringLiteral("return") << false;
    }
    void leavingLetsOnlyADismissalReachAPopup() {
        QFETCH(QString, input);
        QFETCH(bool, closes);
        InputWhileLeaving leaving(nullptr, [] { return true; });
        qApp->installEventFilter(&leaving);
        QMenu menu;
        int triggered = 0;
        QAction* item = menu.addAction(QStringLiteral("Copiar"), [&] { ++triggered; });
        menu.popup(help.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.setActiveAction(item);
        QVERIFY(menu.isVisible());

        if (input == QStringLiteral("escape"))
            QTest::keyClick(&menu, Qt::Key_Escape);
        else if (input == QStringLiteral("return"))
            QTest::keyClick(&menu, Qt::Key_Return);
        else if (input == QStringLiteral("outside"))
            QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(-10, menu.height() + 10));
        else
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
        if (closes) QTRY_VERIFY(!menu.isVisible());
        QTest::qWait(50);
        QCOMPARE(menu.isVisible(), !closes);
        QCOMPARE(triggered, 0);
        qApp->removeEventFilter(&leaving);
        menu.hide();
    }
};

QTEST_MAIN(TstEndingGate)
#include "tst_endinggate.moc"
