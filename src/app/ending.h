#pragma once
// Endings that come from outside the panel: on Linux a signal (SIGTERM from a
// logoff or a shutdown, SIGINT, SIGHUP) and the display going away; on Windows
// the end of the session. Each runs `storeAndClose` once, on the
// user-interface thread, and the program then ends with status 0. Where the
// windows can no longer be touched (the display is gone), `storeOnly` runs instead.
// User-interface thread only.

#include <QObject>
#include <functional>

namespace r2t6 {

struct EndingActions {
    std::function<void()> storeAndClose;
    std::function<void()> storeOnly;
};

// Watches for the life of `owner` (ending_posix.cpp, ending_win32.cpp).
void watchForEnding(QObject* owner, EndingActions actions);

}  // namespace r2t6
