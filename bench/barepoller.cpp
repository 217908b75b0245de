#include "barepoller.h"

#include "link/frames.h"
#include "link/linkcontroller.h"
#include "link/replyreader.h"

#include <QDeadlineTimer>

namespace r2t6::bench {

namespace {

// Milliseconds (1..300) to the next whole multiple of the poll interval on the
// monotonic clock: the steps the panel's ticks keep to (LinkController).
int untilNextStep() {
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    return kPollIntervalMs - int(now % kPollIntervalMs);
}

}  // namespace

// The ticks keep to the panel's common steps (the first at the next step, then
// a coarse timer that Qt holds to the same clock), so the floor does only what
// no poller of many modules can avoid: one wake-up a step, a send and a read
// per module. Timers left at their own phases would make its cost depend on
// how far they drift apart on the machine at hand.
BarePoller::BarePoller(const QString& host, const std::vector<PolledModule>& modules) {
    for (const PolledModule& m : modules) {
        pos_.push_back(std::make_unique<Position>());
        Position& x = *pos_.back();
        const int p = positions();
        x.serial = m.serial;
        x.client.setHost(host);
        x.client.setPort(m.port);
        QObject::connect(&x.timer, &QTimer::timeout, [this, p] { tick(p); });
        x.client.onConnected = [&x] {
            x.timer.setTimerType(Qt::PreciseTimer);
            x.timer.start(untilNextStep());
        };
    }
}

BarePoller::~BarePoller() = default;

void BarePoller::start() {
    for (auto& x : pos_) x->client.connectToModule();
}

void BarePoller::stop() {
    for (auto& x : pos_) x->timer.stop();
}

void BarePoller::tick(int p) {
    Position& x = *pos_[size_t(p - 1)];
    if (x.timer.timerType() != Qt::CoarseTimer) {  // the first tick: every interval from this step on
        x.timer.setTimerType(Qt::CoarseTimer);
        x.timer.setInterval(kPollIntervalMs);
    }
    if (++x.loss == kLossLimitTicks) {
        x.loss = 0;
        fail(p, QStringLiteral("no reply in %1 ticks").arg(kLossLimitTicks));
        return;
    }
    const ReplyAttempt a = readStatusReply(x.client, x.loss);
    if (a.outcome == ReplyAttempt::NoReply) return;
    if (a.outcome == ReplyAttempt::ReadFailure) {
        fail(p, a.error);
        return;
    }
    x.client.write(statusRequest(x.serial));
    if (!x.answered) {
        x.answered = true;
        if (++answered_ == positions() && onAllAnswered) onAllAnswered();
    }
}

void BarePoller::fail(int p, const QString& why) {
    pos_[size_t(p - 1)]->timer.stop();
    ++failures_;
    if (onFailure) onFailure(p, why);
}

}  // namespace r2t6::bench
