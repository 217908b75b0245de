// Painel R2T6: launch. No command-line options; the data folder is fixed.

#include "core/datafolder.h"
#include "app/guardedapp.h"
#include "app/mainwindow.h"
#include "app/splash.h"
#include "dialogs/messagebox.h"

int main(int argc, char* argv[]) {
    r2t6::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Painel R2T6"));
    r2t6::MessageBoxSink boxes;
    r2t6::setMessageSink(&boxes);

    {
        // The splash stays up for about three seconds while messages are processed.
        r2t6::TAbertura splash;
        splash.show();
        while (!splash.Completed) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        splash.hide();
    }

    r2t6::TQLM_Mobile window(r2t6::defaultDataFolder());
    window.show();
    return app.exec();
}
