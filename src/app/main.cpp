// Painel R2T6: launch. No command-line options; the data folder is fixed.

#include "app/ending.h"
#include "app/endinggate.h"
#include "app/guardedapp.h"
#include "app/mainwindow.h"
#include "app/panelapp.h"
#include "app/splash.h"
#include "core/datafolder.h"
#include "core/instancelock.h"
#include "core/messages.h"
#include "dialogs/messagebox.h"

#include <QIcon>
#include <QPixmap>

int main(int argc, char* argv[]) {
    r2t6::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Painel R2T6"));
    // Every window (and the task bar) shows our logo.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(r2t6::logoIcon(size)));
    QApplication::setWindowIcon(icon);
    r2t6::MessageBoxSink boxes;
    r2t6::setMessageSink(&boxes);

    // One panel per data folder, held until the program ends: a second start
    // opens nothing, it brings the running panel forward or says it is open.
    const QString folder = r2t6::defaultDataFolder();
    r2t6::InstanceLock lock;
    if (!lock.acquire(std::filesystem::path(folder.toStdU16String()))) {
        if (!r2t6::bringRunningPanelForward())
            r2t6::ShowMsg(QStringLiteral("O Painel de Controle R2T6 já está aberto."));
        return 0;
    }

    // From here on a signal ends the program with status 0, also during the
    // splash or under a start-up box.
    r2t6::EndingGate ending;
    r2t6::TQLM_Mobile* shown = nullptr;
    // A logoff, a shutdown or a signal: disconnected, recorded and stored as by the exit image.
    r2t6::watchForEnding(&ending, {[&ending] { ending.request(); },
                                   [&shown] {
                                       // No box can come up any more: what went wrong goes to the standard error.
                                       r2t6::setMessageSink(nullptr);
                                       if (shown) shown->endFromOutside(false);
                                   }});

    {
        // The splash stays up for about three seconds while messages are processed.
        r2t6::TAbertura splash;
        splash.show();
        while (!splash.Completed && !ending.requested()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        splash.hide();
    }
    if (ending.requested()) return 0;  // nothing built, nothing to store

    // The application object builds the storage, the event log and the link;
    // the window shows them. It outlives the window.
    r2t6::PanelApp panel(folder);
    r2t6::TQLM_Mobile window(panel);
    shown = &window;
    ending.setSteps({[&window] { window.beginLeaving(); }, [&window] { window.endFromOutside(true); }});
    // Once the last window has closed, whatever is still to say goes to the
    // standard error: a box then would keep the process waiting for nobody.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, [] { r2t6::setMessageSink(nullptr); });
    window.show();
    ending.enterMainLoop();
    const int status = app.exec();
    shown = nullptr;
    return status;
}
