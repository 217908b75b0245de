#pragma once
// Endings that come from outside the panel: on Linux a signal (SIGTERM from a
// logoff or a shutdown, SIGINT, SIGHUP) and the display going away; on Windows
// the end of the session. A signal calls `storeAndClose`, on the
// user-interface thread, as often as it comes: the caller runs the sequence
// once and ends the program with status 0. Where the process is about to go
// (the display is gone, the session ends) `storeOnly` runs at once instead,
// without touching the windows, and the process then ends with status 0.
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
