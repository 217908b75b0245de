#pragma once
// The application object: a failure that escapes any handler is shown in the
// default error box instead of ending the program.

#include <QApplication>

namespace r2t6 {

class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace r2t6
