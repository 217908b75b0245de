#pragma once
// Writing the history: the records the ring has committed, in the same step,
// and at start-up the ring's records the history lacks.

#include "core/eventrecord.h"
#include "history/historyfile.h"

#include <QTimer>
#include <deque>
#include <functional>

namespace r2t6 {

// Appends `records` in one transaction, in order; throws StorageError and
// leaves the file as it was when it refuses.
void appendEvents(HistoryFile& file, const std::vector<EventRecord>& records);

// Every record the ring has committed goes to the history at once. A record
// the history refuses (another program holds it, a full disk) waits, with the
// rest after it, and is written in order at the next record or a retry a
// second later; the operator is told once per run of refusals. The history is
// never a reason to stop: nothing here throws to the recorder.
class HistoryWriter : public EventKeeper {
public:
    static constexpr std::chrono::milliseconds kRetryAfter{1000};
    // At fifteen a second, a little over nine hours of events waiting for a
    // history that refuses them; older ones then go (the ring still has the
    // last 201) and the operator is told.
    static constexpr int kMaxWaiting = 500000;

    explicit HistoryWriter(HistoryFile& file);
    void keep(const std::vector<EventRecord>& records) override;

    int waiting() const { return int(waiting_.size()); }
    // Tries the waiting records now, waiting up to `busyWaitMs` for a lock;
    // true when none is left. Reports nothing.
    bool writeWaiting(int busyWaitMs);
    void stop() { retry_.stop(); }

private:
    void flush();  // throws StorageError
    void flushAndTell();

    HistoryFile& file_;
    std::deque<EventRecord> waiting_;
    QTimer retry_;
    bool told_ = false;
    bool toldDropped_ = false;
};

// At start-up: the ring's records (oldest first, each as the grid's eight
// texts) that the history lacks are copied into it, once. They are the
// newest ones: the ring commits before the history does. `complete` gives a
// record read back from the ring its location and its time (from its texts).
// Returns how many were copied; throws StorageError.
int catchUpWithRing(HistoryFile& file, const std::vector<QStringList>& ring,
                    const std::function<EventRecord(const QStringList&)>& complete);

}  // namespace r2t6
