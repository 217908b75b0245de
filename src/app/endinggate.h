#pragma once
// An ending from outside (a signal) may arrive while a box, a dialog, a menu or
// another nested event loop is open, or before the main loop has started. The
// gate closes those windows (dialogs as rejections, menus as if dismissed), so every caller waiting on one gets its
// answer and returns, and runs the closing sequence only once the stack is
// back in the main loop: nothing the sequence stops is then still in a
// caller's hands. From the first request the panel starts nothing new, and
// what it would say goes to the standard error instead of a box.
// User-interface thread only.

#include <QObject>
#include <functional>

namespace r2t6 {

class EndingGate : public QObject {
public:
    struct Steps {
        std::function<void()> begin;     // at once: the operator's input starts nothing from here on
        std::function<void()> sequence;  // in the main loop: disconnect, store, close the windows
    };

    // What to run; until they are given a request only marks the ending.
    void setSteps(Steps steps) { steps_ = std::move(steps); }
    // Asks for the ending; a second request changes nothing.
    void request();
    bool requested() const { return requested_; }
    // Called right before QApplication::exec(): the sequence waits for it.
    void enterMainLoop();

    // Closes every open popup (menus, lists), every dialog and message box as a
    // rejection, and every other modal window: each nested loop they run returns.
    static void closeOpenWindows();

private:
    void tryRun();

    Steps steps_;
    bool requested_ = false;
    bool inMainLoop_ = false;
    bool ran_ = false;
};

}  // namespace r2t6
