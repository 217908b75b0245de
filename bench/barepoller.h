#pragma once
// The floor the polling figures are stated against: connection clients and
// 300 ms timers that read each status reply and answer it with a status
// request; no widgets, no database. Shared by the bench's floor run and the
// console program r2t6-floor, which measures the same floor on Windows.

#include "link/moduleclient.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace r2t6::bench {

struct PolledModule {
    quint16 port = 0;
    QString serial;
};

class BarePoller {
public:
    // Module k of the list is position k + 1.
    BarePoller(const QString& host, const std::vector<PolledModule>& modules);
    ~BarePoller();
    BarePoller(const BarePoller&) = delete;
    BarePoller& operator=(const BarePoller&) = delete;

    // Connects every module in turn; each one's ticks start at the next step.
    // Throws LinkError when one cannot be reached.
    void start();
    void stop();

    int positions() const { return int(pos_.size()); }
    QTimer& timer(int position) { return pos_[size_t(position - 1)]->timer; }
    // Positions given up on: no reply for the loss limit, or a failed read.
    int failures() const { return failures_; }

    // Once, when every position has decoded a reply.
    std::function<void()> onAllAnswered;
    // When a position is given up on, with what went wrong.
    std::function<void(int position, const QString& why)> onFailure;

private:
    struct Position {
        ModuleClient client;
        QTimer timer;
        int loss = 0;
        bool answered = false;
        QString serial;
    };
    void tick(int position);
    void fail(int position, const QString& why);
    std::vector<std::unique_ptr<Position>> pos_;
    int failures_ = 0;
    int answered_ = 0;
};

}  // namespace r2t6::bench
