#pragma once
// The application object: a failure that escapes any handler is shown in the
// default error box instead of ending the program; the windows write in the
// system's interface font, or a sans-serif one where it is missing.

#include <QApplication>

namespace r2t6 {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace r2t6
