/*
 * Deletes old history events in small transactional batches. Events go when they are past the kept
 * days by local time, or, while the file is over its size cap, the earliest recorded ones go
 * first. removeOldEvents does one batch inside BEGIN IMMEDIATE and rolls back on any throw.
 * HistoryRetention drives it from a single-shot timer, re-arming quickly while batches come back
 * full and slowly otherwise, and keeps the cutting flag, the adaptive batch size and the
 * failure-told flag between calls.
 */
#include "history/historyretention.h"

#include "core/messages.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

namespace r2t6 {

namespace {
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr int kMinBatch = 50;
constexpr int kMaxBatch = 2000;
const char* const kToldName = "limite_avisado";

// Steps a one-value query and resets it so the cached statement can be reused. Returns -1 for a
// NULL result (max over no rows), 0 when no row came back, and reports any other step error
// through check.
qint64 one(HistoryFile& f, sqlite3_stmt* s, const char* what) {
    const int rc = sqlite3_step(s);
    const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    const bool null = rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_NULL;
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) f.check(rc, what);
    return null ? -1 : v;
}
}  // namespace

// The newest event always stays, so that a new one never takes a number an
// older one had.
RetentionStep removeOldEvents(HistoryFile& file, qint64 nowUtcMs, int batch, bool* cutting) {
    RetentionStep r;
    const qint64 limit = qint64(file.maxMb()) * 1024 * 1024;
    // In wall-clock time, as the index has it; a retention in days does not
    // mind the hours of an offset.
    const qint64 cutoff = nowUtcMs - qint64(file.keepDays()) * kDayMs;
    const qint64 used = file.usedBytes();
    // Hysteresis: with maxMb 100 the limit is 104857600 bytes, so cutting starts above that and,
    // once started, goes on until usage is at or below 99614720 (95 %).
    bool overSize = used > limit || (*cutting && used > limit / 100 * 95);
    *cutting = overSize;
    file.exec("BEGIN IMMEDIATE", "início da gravação");
    try {
        if (overSize) {
            // The oldest recorded first, whatever their time says.
            sqlite3_stmt* newest =
                file.cached("SELECT max(utc_ms) FROM (SELECT utc_ms FROM eventos ORDER BY seq LIMIT ?1)");
            sqlite3_bind_int(newest, 1, batch);
            // Read before the delete: the newest time among the batch about to go decides whether
            // events the kept days still cover are being lost.
            const qint64 youngest = one(file, newest, "leitura");
            sqlite3_stmt* del = file.cached(
                "DELETE FROM eventos WHERE seq IN (SELECT seq FROM eventos WHERE seq < (SELECT max(seq) FROM eventos) "
                "ORDER BY seq LIMIT ?1)");
            sqlite3_bind_int(del, 1, batch);
            const int rc = sqlite3_step(del);
            sqlite3_reset(del);
            file.check(rc, "exclusão");
            r.youngerRemoved = youngest >= cutoff;
        } else {
            // Age is judged on local time (utc_ms plus the offset in seconds), oldest local first;
            // the newest seq is excluded here too.
            sqlite3_stmt* del = file.cached(
                "DELETE FROM eventos WHERE seq IN (SELECT seq FROM eventos WHERE utc_ms + fuso_s * 1000 < ?1 "
                "AND seq < (SELECT max(seq) FROM eventos) ORDER BY utc_ms + fuso_s * 1000 LIMIT ?2)");
            sqlite3_bind_int64(del, 1, cutoff);
            sqlite3_bind_int(del, 2, batch);
            const int rc = sqlite3_step(del);
            sqlite3_reset(del);
            file.check(rc, "exclusão");
        }
        // Rows touched by the DELETE just stepped; the COMMIT that follows does not change this
        // count.
        r.removed = sqlite3_changes(file.handle());
        file.exec("COMMIT", "fim da gravação");
    } catch (...) {
        // Undoes the partial batch, so the file stays as it was, before rethrowing to the caller.
        sqlite3_exec(file.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    r.more = r.removed == batch;
    // Over size, any progress means another batch soon, since the file size is measured again only
    // at the start of the next call.
    if (overSize && r.removed > 0) r.more = true;
    return r;
}

HistoryRetention::HistoryRetention(HistoryFile& file, std::function<qint64()> now)
    : file_(file), now_(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const RetentionStep r = step();
        // The next round is counted from the end of this one: 200 ms after a full batch, 60 s
        // otherwise, including after a failure.
        timer_.start(r.more ? kBusyPause : kIdlePause);
    });
}

// First batch 10 s after start.
void HistoryRetention::start() { timer_.start(kFirstAfter); }

RetentionStep HistoryRetention::step() {
    RetentionStep r;
    QElapsedTimer clock;
    clock.start();
    try {
        r = removeOldEvents(file_, now_(), batch_, &cutting_);
        // A success ends the run of failures, so the next failure is reported again.
        toldFailure_ = false;
    } catch (const StorageError& e) {
        // Left for the next round: the history keeps what it could not remove.
        if (!toldFailure_) {
            toldFailure_ = true;
            PostMsg(MessageKind::Error, e.text());
        }
        return r;
    }
    // The batch follows the time it took, so that no batch holds the thread long.
    const qint64 ms = clock.elapsed();
    // Example: 500 removed in 4 ms (12 < 15) becomes 1000; any batch over 15 ms halves. The size
    // stays between 50 and 2000.
    if (r.removed == batch_ && ms * 3 < kBatchBudgetMs) batch_ = std::min(kMaxBatch, batch_ * 2);
    if (ms > kBatchBudgetMs) batch_ = std::max(kMinBatch, batch_ / 2);
    if (r.youngerRemoved) {
        try {
            // Told once for the file, not once per run: the flag is stored in the file's settings.
            // A failure to read or write it just skips the notice.
            if (file_.setting(kToldName) != u"1") {
                file_.setSetting(kToldName, QStringLiteral("1"));
                PostMsg(MessageKind::Information,
                        QStringLiteral("O histórico de eventos %1 chegou ao limite de %2 MB: para não passar dele, "
                                       "estão sendo apagados eventos com menos de %3 dias.\rPara guardar mais, aumente "
                                       "o limite com: painel-r2t6-init --history-max-mb N")
                            .arg(QDir::toNativeSeparators(file_.path()))
                            .arg(file_.maxMb())
                            .arg(file_.keepDays()));
            }
        } catch (const StorageError&) {
        }
    }
    return r;
}

}  // namespace r2t6
