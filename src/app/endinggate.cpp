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

void EndingGate::rejectOpenDialogs() {
    QList<QPointer<QDialog>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) open << d;
    // Innermost first, though each only ends its own loop.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (*it) (*it)->reject();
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
    rejectOpenDialogs();
    QTimer::singleShot(kRetryMs, this, [this] { tryRun(); });
}

}  // namespace r2t6
