#include "history/historywriter.h"

#include "core/messages.h"

#include <sqlite3.h>
#include <QSet>
#include <string>

namespace r2t6 {

namespace {
// The texts of one row as UTF-8, in one buffer that stays put until the next
// row, bound from there. The engine's own conversion of a UTF-16 text, and a
// QByteArray per column, each cost several times this at every record.
class RowTexts {
public:
    void clear() {
        used_ = 0;
        count_ = 0;
    }
    void add(const QString& text) {
        // At most three bytes for each UTF-16 unit (a pair makes four of two).
        if (buffer_.size() < used_ + 3 * std::size_t(text.size()))
            buffer_.resize(used_ + 3 * std::size_t(text.size()) + 256);
        char* d = buffer_.data() + used_;
        const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
        const char16_t* const end = p + text.size();
        while (p < end) {
            char32_t c = *p++;
            if (c < 0x80) {
                *d++ = char(c);
                continue;
            }
            if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
            else if (c >= 0xD800 && c < 0xE000)
                c = 0xFFFD;  // a lone half of a pair
            if (c < 0x800) {
                *d++ = char(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *d++ = char(0xE0 | (c >> 12));
                *d++ = char(0x80 | ((c >> 6) & 0x3F));
            } else {
                *d++ = char(0xF0 | (c >> 18));
                *d++ = char(0x80 | ((c >> 12) & 0x3F));
                *d++ = char(0x80 | ((c >> 6) & 0x3F));
            }
            *d++ = char(0x80 | (c & 0x3F));
        }
        const std::size_t begin = used_;
        used_ = std::size_t(d - buffer_.data());
        if (count_ < kMax) spans_[count_++] = {begin, used_};
    }
    void bind(sqlite3_stmt* s, int firstParameter) const {
        for (int i = 0; i < count_; ++i)
            sqlite3_bind_text(s, firstParameter + i, buffer_.data() + spans_[i].first,
                              int(spans_[i].second - spans_[i].first), SQLITE_STATIC);
    }

private:
    static constexpr int kMax = 8;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::pair<std::size_t, std::size_t> spans_[kMax];
    int count_ = 0;
};

// The ring's N as the grid shows it; empty when it is not a number.
void bindNumber(sqlite3_stmt* s, int i, const QString& shownN) {
    bool ok = false;
    const qint64 n = shownN.toLongLong(&ok);
    if (ok)
        sqlite3_bind_int64(s, i, n);
    else
        sqlite3_bind_null(s, i);
}

// A record as the grid's eight texts, one key.
QString keyOf(const QStringList& columns) { return columns.join(QChar(0x1f)); }

QString textAt(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// How far back the tail is read to find where the ring and the history meet:
// the ring's 201 and then some.
constexpr int kTailRows = 1000;
}  // namespace

void appendEvents(HistoryFile& file, const std::vector<EventRecord>& records) {
    if (records.empty()) return;
    static const char* const kInsert =
        "INSERT INTO eventos(numero, evento, estado, data, hora, ip, id, obs, local, utc_ms, fuso_s) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
    static const char* const kLocal = "INSERT OR IGNORE INTO locais(local) VALUES(?1)";
    file.exec("BEGIN IMMEDIATE", "início da gravação");
    QStringList newLocals;
    try {
        sqlite3_stmt* ins = file.cached(kInsert);
        sqlite3_stmt* loc = file.cached(kLocal);
        RowTexts texts;
        for (const EventRecord& r : records) {
            bindNumber(ins, 1, r.columns.value(0));
            texts.clear();
            for (int c = 1; c < 8; ++c) texts.add(c < r.columns.size() ? r.columns.at(c) : QString());
            texts.add(r.local);
            texts.bind(ins, 2);
            sqlite3_bind_int64(ins, 10, r.utcMs);
            sqlite3_bind_int(ins, 11, r.offsetSeconds);
            const int rc = sqlite3_step(ins);
            sqlite3_reset(ins);
            file.check(rc, "gravação");
            // The list of locations changes once in a long while: it is only
            // written for one it does not have yet.
            if (!r.local.isEmpty() && !file.knowsLocal(r.local) && !newLocals.contains(r.local)) {
                newLocals << r.local;
                const QByteArray l = r.local.toUtf8();
                sqlite3_bind_text(loc, 1, l.constData(), int(l.size()), SQLITE_TRANSIENT);
                const int lrc = sqlite3_step(loc);
                sqlite3_reset(loc);
                file.check(lrc, "gravação");
            }
        }
        file.exec("COMMIT", "fim da gravação");
    } catch (...) {
        sqlite3_exec(file.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    for (const QString& l : std::as_const(newLocals)) file.rememberLocal(l);
}

HistoryWriter::HistoryWriter(HistoryFile& file) : file_(file) {
    retry_.setInterval(kRetryAfter);
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, [this] { flushAndTell(); });
}

void HistoryWriter::keep(const std::vector<EventRecord>& records) {
    waiting_.insert(waiting_.end(), records.begin(), records.end());
    if (int(waiting_.size()) > kMaxWaiting) {
        const int dropped = int(waiting_.size()) - kMaxWaiting;
        waiting_.erase(waiting_.begin(), waiting_.begin() + dropped);
        if (!toldDropped_) {
            toldDropped_ = true;
            PostMsg(MessageKind::Error,
                    QStringLiteral("O histórico de eventos %1 recusa gravações há muito tempo; os eventos mais antigos "
                                   "que esperavam por ele foram descartados (o relatório F2 guarda os últimos).")
                        .arg(file_.path()));
        }
    }
    // While the history refuses, the retry a second later writes them; each
    // record would otherwise wait for the lock again on the operator's time.
    if (retry_.isActive()) return;
    flushAndTell();
}

void HistoryWriter::flush() {
    if (waiting_.empty()) return;
    appendEvents(file_, std::vector<EventRecord>(waiting_.begin(), waiting_.end()));
    waiting_.clear();
}

void HistoryWriter::flushAndTell() {
    try {
        flush();
    } catch (const StorageError& e) {
        retry_.start();
        if (told_) return;
        told_ = true;
        PostMsg(MessageKind::Error,
                e.text() + QStringLiteral("\rOs eventos esperam e serão gravados no histórico, em ordem, assim que "
                                          "ele voltar a aceitar gravações."));
        return;
    }
    told_ = false;
    toldDropped_ = false;
    retry_.stop();
}

bool HistoryWriter::writeWaiting(int busyWaitMs) {
    if (waiting_.empty()) return true;
    file_.setBusyTimeout(busyWaitMs);
    try {
        flush();
    } catch (const StorageError&) {
    }
    file_.setBusyTimeout(50);
    return waiting_.empty();
}

int catchUpWithRing(HistoryFile& file, const std::vector<QStringList>& ring,
                    const std::function<EventRecord(const QStringList&)>& complete) {
    if (ring.empty()) return 0;
    // One snapshot of the tail, newest first.
    QSet<QString> tail;
    qint64 newestMs = 0;
    bool any = false;
    {
        Stmt s = file.prepare(
            "SELECT numero, evento, estado, data, hora, ip, id, obs, utc_ms FROM eventos ORDER BY seq DESC LIMIT ?1");
        sqlite3_bind_int(s.get(), 1, kTailRows);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            QStringList cols;
            cols << (sqlite3_column_type(s.get(), 0) == SQLITE_NULL
                         ? QString()
                         : QString::number(sqlite3_column_int64(s.get(), 0)));
            for (int c = 1; c < 8; ++c) cols << textAt(s.get(), c);
            tail.insert(keyOf(cols));
            if (!any) newestMs = sqlite3_column_int64(s.get(), 8);
            any = true;
        }
        file.check(rc, "leitura");
    }
    std::vector<EventRecord> missing;
    int newestShared = -1;  // the newest ring record the history holds
    for (int i = int(ring.size()) - 1; i >= 0 && any; --i)
        if (tail.contains(keyOf(ring[i]))) {
            newestShared = i;
            break;
        }
    if (newestShared >= 0 || !any) {
        for (int i = newestShared + 1; i < int(ring.size()); ++i) missing.push_back(complete(ring[i]));
    } else {
        // They share no record: either the history was away for more than a
        // ring's worth (its newest is older than the ring's), or the ring was
        // put back from an older copy (its records are older than the
        // history's newest, which holds them already). Only the ring's records
        // from the history's newest second on are new to it.
        const qint64 since = newestMs - newestMs % 1000;
        for (const QStringList& cols : ring) {
            EventRecord r = complete(cols);
            if (r.utcMs >= since) missing.push_back(std::move(r));
        }
    }
    // A time read back from the ring's texts has whole seconds only: a record
    // copied after the history's newest is never placed before it.
    qint64 floor = newestMs;
    for (EventRecord& r : missing) {
        r.utcMs = std::max(r.utcMs, floor);
        floor = r.utcMs;
    }
    appendEvents(file, missing);
    return int(missing.size());
}

}  // namespace r2t6
