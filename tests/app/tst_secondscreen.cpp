// The main window on a monitor other than the first: one right of it, and one
// left of it at negative x (a left monitor on Windows). Entering CONFIGURAR and
// leaving it resizes the window centred on its own monitor, never on another.

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "dialogs/accesspassworddialog.h"
#include "support/operatorinput.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QWindow>
#include <QtTest>

using namespace r2t6;

namespace {

// The monitors, side by side: the first, one right of it, one left of it.
constexpr char kScreens[] = R"({ "screens": [
  { "name": "Primeiro", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
  { "name": "Direita", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
  { "name": "Esquerda", "x": -1600, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 }
] })";

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

void clickTab(TQLM_Mobile& w, int index) {
    QTabBar* bar = w.TabControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

}  // namespace

class TstSecondScreen : public QObject {
    Q_OBJECT

private slots:
    void configurarKeepsTheWindowOnItsMonitor_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("monitor to the right") << QStringLiteral("Direita");
        QTest::newRow("monitor to the left, negative x") << QStringLiteral("Esquerda");
    }
    void configurarKeepsTheWindowOnItsMonitor() {
        QFETCH(QString, screen);
        QScreen* monitor = screenNamed(screen);
        QVERIFY(monitor);
        const QRect area = monitor->availableGeometry();
        test::DataFolder folder;
        TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The operator dragged it there.
        w.windowHandle()->setScreen(monitor);
        w.move(area.topLeft() + QPoint(40, 40));
        QTRY_COMPARE(w.screen(), monitor);

        test::whenModalOpens([](QWidget* dialog) {
            if (auto* d = qobject_cast<AccessPasswordDialog*>(dialog)) {
                QTest::keyClicks(d->Edit1, QStringLiteral("1234"));
                QTest::keyClick(d->Edit1, Qt::Key_Return);
            }
        });
        clickTab(w, 1);
        QTRY_VERIFY(w.state().Em_configurar);
        QTRY_VERIFY2(area.contains(w.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
        // Centred across its monitor.
        QVERIFY2(qAbs(w.geometry().center().x() - area.center().x()) <= 10,
                 qPrintable(QStringLiteral("%1 in %2").arg(w.geometry().center().x()).arg(area.center().x())));

        clickTab(w, 0);
        QTRY_VERIFY(!w.state().Em_configurar);
        QTRY_VERIFY(area.contains(w.frameGeometry()));
    }
};

int main(int argc, char** argv) {
    // The platform reads its monitors once, as the application starts.
    QTemporaryFile screens(QDir::tempPath() + QStringLiteral("/r2t6-screens-XXXXXX.json"));
    if (!screens.open() || screens.write(kScreens) != qint64(sizeof kScreens - 1)) return 1;
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication app(argc, argv);
    TstSecondScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secondscreen.moc"
