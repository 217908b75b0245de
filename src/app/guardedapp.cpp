#include "app/guardedapp.h"

#include "core/dispatch.h"

namespace r2t6 {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

}  // namespace r2t6
