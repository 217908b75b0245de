// Painel R2T6: launch. No command-line options; the data folder is fixed.

#include "app/ending.h"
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

    {
        // The splash stays up for about three seconds while messages are processed.
        r2t6::TAbertura splash;
        splash.show();
        while (!splash.Completed) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        splash.hide();
    }

    // The application object builds the storage, the event log and the link;
    // the window shows them. It outlives the window.
    r2t6::PanelApp panel(folder);
    r2t6::TQLM_Mobile window(panel);
    // A logoff, a shutdown or a signal: disconnected, recorded and stored as by the exit image.
    r2t6::watchForEnding(&window,
                         {[&window] { window.endFromOutside(true); }, [&window] { window.endFromOutside(false); }});
    window.show();
    return app.exec();
}
