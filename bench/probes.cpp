#include "probes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace r2t6::bench {

void TickProbe::watch(QTimer* timer, int position) {
    timer->setProperty("benchPosition", position);
    timer->installEventFilter(this);
    QObject::connect(timer, &QTimer::timeout, this, [this, position] { ended(position); });
}

bool TickProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Timer) return false;
    const int p = watched->property("benchPosition").toInt();
    const Clock::time_point now = Clock::now();
    if (measuring && started_[p]) period.add(msSince(start_[p], now));
    start_[p] = now;
    started_[p] = true;
    if (onTickStart) onTickStart(p, now);
    return false;
}

void TickProbe::ended(int p) {
    if (onTickEnd) onTickEnd(p, start_[p]);
    if (!measuring) return;
    work.add(msSince(start_[p], Clock::now()));
    ++ticks;
}

void PaintProbe::watch(QWidget* widget) { widget->installEventFilter(this); }

bool PaintProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || inside_) return false;
    // The paint is delivered here, through every filter (a scroll area routes
    // its viewport's paint through one), so its end can be timed; the original
    // delivery is then swallowed.
    inside_ = true;
    QCoreApplication::sendEvent(watched, event);
    inside_ = false;
    if (onPainted) onPainted(Clock::now());
    return true;
}

}  // namespace r2t6::bench
