#pragma once
// Retention: the oldest events go once they are older than the days kept, or
// while the file is over its size limit, a small batch at a time, at quiet
// moments of the panel's own (a timer of its own, never inside a poll step).

#include "history/historyfile.h"

#include <QTimer>
#include <chrono>
#include <functional>

namespace r2t6 {

struct RetentionStep {
    int removed = 0;
    bool more = false;            // more is due: the next batch soon
    bool youngerRemoved = false;  // the size limit took events the days would have kept
};

// Removes at most `batch` of the oldest events due; `cutting` says whether the
// size limit is already being brought down (it then goes to 95 % of the limit,
// so that it does not cut at every record). Throws StorageError.
RetentionStep removeOldEvents(HistoryFile& file, qint64 nowUtcMs, int batch, bool* cutting);

class HistoryRetention {
public:
    static constexpr std::chrono::milliseconds kFirstAfter{10000};
    static constexpr std::chrono::milliseconds kIdlePause{60000};
    static constexpr std::chrono::milliseconds kBusyPause{200};
    // A batch aims at this much of the thread's time; its size follows.
    static constexpr int kBatchBudgetMs = 15;

    explicit HistoryRetention(HistoryFile& file, std::function<qint64()> now = {});
    void start();
    void stop() { timer_.stop(); }
    // One batch now (the timer's work); what it did.
    RetentionStep step();
    int batch() const { return batch_; }

private:
    HistoryFile& file_;
    std::function<qint64()> now_;
    QTimer timer_;
    int batch_ = 500;
    bool cutting_ = false;
    bool toldFailure_ = false;
};

}  // namespace r2t6
