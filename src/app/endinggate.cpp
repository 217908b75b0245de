#include "app/endinggate.h"

#include "core/messages.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace r2t6 {

namespace {
// How often a pending ending looks whether the nested loops have returned.
constexpr int kRetryMs = 10;
}  // namespace

void EndingGate::request() {
    if (requested_) return;
    requested_ = true;
    // No more boxes: nobody may be there to answer them.
    setMessageSink(nullptr);
    if (steps_.begin) steps_.begin();
    tryRun();
}

void EndingGate::enterMainLoop() {
    // Delivered by the first loop that runs: exec()'s, since nothing else is open now.
    QTimer::singleShot(0, this, [this] { inMainLoop_ = true; });
}

void EndingGate::closeOpenWindows() {
    // Popups first: a menu's own loop (a right-click menu runs one) may sit on
    // top of a dialog's. A popup that refuses to close stops the walk.
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        if (next == popup) break;
        popup = next;
    }
    QList<QPointer<QDialog>> dialogs;
    QList<QPointer<QWidget>> modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* d = qobject_cast<QDialog*>(w))
            dialogs << d;
        else if (w->isModal())
            modal << w;  // its caller's loop ends when it closes
    }
    // Innermost first, though each only ends its own loop.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (*it) (*it)->reject();
    for (auto it = modal.rbegin(); it != modal.rend(); ++it)
        if (*it) (*it)->close();
}

void EndingGate::tryRun() {
    if (ran_) return;
    // Level 1 is exec()'s own loop: no caller is waiting in a nested one.
    if (steps_.sequence && inMainLoop_ && QThread::currentThread()->loopLevel() == 1) {
        ran_ = true;
        steps_.sequence();
        QCoreApplication::exit(0);
        return;
    }
    // Also whatever a caller opened after its box was closed.
    closeOpenWindows();
    QTimer::singleShot(kRetryMs, this, [this] { tryRun(); });
}

}  // namespace r2t6
