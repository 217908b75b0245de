// The stay-awake request follows the modules the operator connects and
// disconnects with clicks on the connection cells, over real links to the
// simulator, and goes with the panel. (The system's side of the request is
// checked under wine by tests/platform/platformcheck.cpp.)

#include "link/awake.h"
#include "link/linkharness.h"
#include "support/operatorinput.h"

using namespace r2t6;
using namespace r2t6::test;

class TestAwake : public QObject {
    Q_OBJECT
private slots:
    void followsTheConnectedModules() {
        Simulator sim({QStringLiteral("0"), QStringLiteral("0")});
        Rig rig({moduleAt(1, sim.port(0), QStringLiteral("Doca")), moduleAt(2, sim.port(1), QStringLiteral("Pátio"))},
                Rig::Windowless);
        QWidget* window = rig.shown();
        QVERIFY(showOnScreen(window));
        const auto clickConnection = [&](int p) {
            clickAt(window, cellPoint(rig.panel(), window, p, Cell::Connection));
        };
        struct Step {
            int position;
            bool connected;  // what the click leaves
            bool awake;
        };
        const Step steps[] = {
            {1, true, true},    // the first module
            {2, true, true},    // a second one
            {1, false, true},   // one still connected
            {2, false, false},  // none left
            {2, true, true},    // again
        };
        QVERIFY(!systemAwakeRequested());
        for (const Step& s : steps) {
            clickConnection(s.position);
            QCOMPARE(rig.link().isConnected(s.position), s.connected);
            QVERIFY2(systemAwakeRequested() == s.awake,
                     qPrintable(QStringLiteral("after the click on %1: %2").arg(s.position).arg(rig.cell(s.position))));
        }
        // The panel ends with a module connected: the request goes with it.
        rig.app->releaseViews();
        rig.app.reset();
        QVERIFY(!systemAwakeRequested());
    }
};

QTEST_MAIN(TestAwake)
#include "tst_awake.moc"
