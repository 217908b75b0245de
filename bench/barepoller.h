#pragma once
// The floor the polling figures are stated against: connection clients and
// 300 ms timers that read each status reply and answer it with a status
// request; no widgets. Bare, it stores nothing; durable (keepRecords), it also
// keeps one record per input change as the panel must: in an event table of
// the panel's shape, with the next number, each step's records in one synced
// transaction. Shared by the bench's floor runs and the console program
// r2t6-floor, which measures the same floors on Windows.

#include "link/frames.h"
#include "link/moduleclient.h"
#include "storage/table.h"

#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace r2t6::bench {

// The records of the durable floor, in a database file made as the panel's is
// (its settings row and the event table): a ring of the panel's size written
// at the next number, that number kept in the settings row, every batch in one
// transaction on the panel's own connection settings (write-ahead log,
// synchronous=FULL).
class RecordKeeper {
public:
    // Throws StorageError when the file cannot be opened.
    explicit RecordKeeper(const QString& databasePath);
    // Queues the record of one changed input.
    void add(const QString& description, const QString& ip, const QString& serial);
    // Writes the queued records and the next number, committed and synced;
    // throws StorageError (the records stay queued).
    void commit();
    int stored() const { return stored_; }
    bool waiting() const { return !pending_.empty(); }

private:
    struct Pending {
        QString descricao, data, hora, ip, ns;
    };
    void write();
    Database db_;
    Table eventos_;
    Table settings_;
    int next_ = 0;
    int stored_ = 0;
    std::vector<Pending> pending_;
};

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
    // Makes this the durable floor: input changes are recorded in the file
    // (see RecordKeeper), each step's at the end of the step. Before start().
    void keepRecords(const QString& databasePath);
    // Records committed so far (durable floor); write failures so far.
    int recordsStored() const { return keeper_ ? keeper_->stored() : 0; }
    int writeFailures() const { return writeFailures_; }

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
        std::array<bool, 4> inputs{};
        bool inputsKnown = false;
    };
    void record(int position, const StatusReply& reply);
    void tick(int position);
    void fail(int position, const QString& why);
    std::vector<std::unique_ptr<Position>> pos_;
    int failures_ = 0;
    int answered_ = 0;
    QString host_;
    std::unique_ptr<RecordKeeper> keeper_;
    QTimer stepEnd_;  // the ticks of one step run out together; their records go after them
    int writeFailures_ = 0;
};

}  // namespace r2t6::bench
