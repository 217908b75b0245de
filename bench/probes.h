#pragma once
// Probes that timestamp the panel from the outside, without touching its code:
// the ticks of the poll timers, the stores of the event log, and the paints of
// the control panel's list boxes.

#include "measure.h"

#include <QObject>
#include <array>
#include <functional>

class QTimer;
class QWidget;

namespace r2t6::bench {

// Ticks of the fifteen poll timers. A timer's QTimerEvent passes this filter
// before the tick handler runs; the timeout signal, connected after the
// panel's own handler, arrives once it has returned.
class TickProbe : public QObject {
public:
    void watch(QTimer* timer, int position);
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool measuring = false;  // periods and work times are kept only while set
    Samples period;          // ms between two tick starts of the same timer
    Samples work;            // ms from a tick's start to the return of its handler
    int ticks = 0;           // ticks counted while measuring
    // Called at every tick start (also outside the measuring window).
    std::function<void(int position, Clock::time_point start)> onTickStart;
    // Called when a tick handler has returned, with that tick's start.
    std::function<void(int position, Clock::time_point start)> onTickEnd;

private:
    void ended(int position);
    std::array<Clock::time_point, 16> start_{};
    std::array<bool, 16> started_{};
};

// Paints of a widget: the time a paint event finished.
class PaintProbe : public QObject {
public:
    void watch(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::function<void(Clock::time_point end)> onPainted;

private:
    bool inside_ = false;
};

}  // namespace r2t6::bench
