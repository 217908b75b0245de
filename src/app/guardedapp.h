#pragma once
// The application object: a failure that escapes any handler is shown in the
// default error box instead of ending the program; the windows write in the
// system's interface font, or a sans-serif one where it is missing, and Qt's
// own texts (right-click menus, standard buttons) read in Portuguese.

#include <QApplication>

namespace r2t6 {

// Installs the Brazilian Portuguese of Qt's own texts, carried in the program;
// false when it could not be loaded. Before any window is made.
bool installQtTexts();

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace r2t6
