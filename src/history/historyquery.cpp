/*
 * Builds and runs event searches over the eventos table. sqlFor assembles a statement from fixed
 * fragments picked by which filter fields are set. bindFilter binds values by parameter name and
 * skips names the statement lacks. HistoryPages keeps the wall-clock key and seq of the last row
 * it returned and binds them as :after and :afterseq, so each page continues below the previous
 * one, newest first. historyRows runs the same filter unlimited and oldest first. rowAt reads
 * columns in the order sqlFor selects them.
 */
#include "history/historyquery.h"

#include <sqlite3.h>

namespace r2t6 {

namespace {
// Wall-clock time as milliseconds on a clock without offsets.
qint64 wallMs(const QDateTime& local) { return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch(); }

QString textAt(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // A NULL column gives a null QString. The length comes from sqlite3_column_bytes rather than
    // the terminator.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// The statement for a filter: only fixed fragments, every value bound. The
// wall-clock expression is the index's, word for word, so the index serves
// the period, the order and the place a page starts from.
QByteArray sqlFor(const HistoryFilter& f, bool keyset, bool newestFirst, bool limited) {
    // "WHERE 1" lets every optional condition begin with AND.
    QByteArray sql =
        "SELECT seq, utc_ms, fuso_s, local, numero, evento, estado, data, hora, ip, id, obs FROM eventos WHERE 1";
    if (f.from) sql += " AND utc_ms + fuso_s * 1000 >= :from";
    if (f.to) sql += " AND utc_ms + fuso_s * 1000 <= :to";
    if (!f.local.isEmpty()) sql += " AND local = :local";
    if (!f.evento.isEmpty()) sql += " AND evento = :evento";
    // All six uses share the one named parameter :text, so a single bind serves them. The
    // backslash is the escape that containing() writes.
    if (!f.text.isEmpty())
        sql +=
            " AND (estado LIKE :text ESCAPE '\\' OR ip LIKE :text ESCAPE '\\' OR id LIKE :text ESCAPE '\\'"
            " OR obs LIKE :text ESCAPE '\\' OR evento LIKE :text ESCAPE '\\' OR local LIKE :text ESCAPE '\\')";
    // These keep only rows before the last given one in (wall-clock, seq) descending order. With
    // the last at (1000, 7), (1000, 5) and (900, 12) pass and (1000, 9) does not. The plain <=
    // gives the index a range to start from.
    if (keyset)
        sql +=
            " AND utc_ms + fuso_s * 1000 <= :after"
            " AND (utc_ms + fuso_s * 1000 < :after OR seq < :afterseq)";
    // seq breaks ties between equal wall-clock times, so the order is total and no page repeats or
    // skips a row.
    sql += newestFirst ? " ORDER BY utc_ms + fuso_s * 1000 DESC, seq DESC" : " ORDER BY utc_ms + fuso_s * 1000, seq";
    if (limited) sql += " LIMIT :count";
    return sql;
}

void bind(sqlite3_stmt* s, const char* name, qint64 v) {
    // The index is 0 when the statement has no such parameter, so callers can bind without
    // checking which fragments were added.
    if (const int i = sqlite3_bind_parameter_index(s, name)) sqlite3_bind_int64(s, i, v);
}
void bind(sqlite3_stmt* s, const char* name, const QByteArray& v) {
    // SQLITE_TRANSIENT makes the engine copy the bytes, since callers pass temporaries such as
    // f.local.toUtf8().
    if (const int i = sqlite3_bind_parameter_index(s, name))
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// The text as a LIKE pattern that finds it anywhere, its own % and _ taken as they are.
QByteArray containing(const QString& text) {
    QString t = text;
    // Backslashes are doubled first so that the escapes added next are not doubled themselves. For
    // example, "a_b" becomes "%a\\_b%".
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return (QLatin1Char('%') + t + QLatin1Char('%')).toUtf8();
}

void bindFilter(sqlite3_stmt* s, const HistoryFilter& f) {
    if (f.from) bind(s, ":from", wallMs(*f.from));
    if (f.to) bind(s, ":to", wallMs(*f.to));
    // Bound even when empty: sqlFor then left out :local, and bind skips it.
    bind(s, ":local", f.local.toUtf8());
    bind(s, ":evento", f.evento.toUtf8());
    if (!f.text.isEmpty()) bind(s, ":text", containing(f.text));
}

HistoryRow rowAt(sqlite3_stmt* s) {
    HistoryRow r;
    r.seq = sqlite3_column_int64(s, 0);
    r.utcMs = sqlite3_column_int64(s, 1);
    r.offsetSeconds = sqlite3_column_int(s, 2);
    r.local = textAt(s, 3);
    // A NULL numero gives an empty text rather than "0".
    r.columns << (sqlite3_column_type(s, 4) == SQLITE_NULL ? QString() : QString::number(sqlite3_column_int64(s, 4)));
    // Columns 5 to 11 are seven texts, which with numero make the report's eight.
    for (int c = 5; c < 12; ++c) r.columns << textAt(s, c);
    return r;
}
}  // namespace

HistoryPages::HistoryPages(HistoryFile& file, HistoryFilter filter) : file_(file), filter_(std::move(filter)) {}

std::vector<HistoryRow> HistoryPages::next(int count) {
    std::vector<HistoryRow> rows;
    if (atEnd_ || count <= 0) return rows;
    // The first page has no keyset, and later pages continue from after_.
    Stmt s = file_.prepare(sqlFor(filter_, after_.has_value(), true, true).constData());
    bindFilter(s.get(), filter_);
    if (after_) {
        bind(s.get(), ":after", after_->first);
        bind(s.get(), ":afterseq", after_->second);
    }
    bind(s.get(), ":count", count);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) rows.push_back(rowAt(s.get()));
    file_.check(rc, "leitura");
    // The key repeats the SQL expression: utcMs 1000000 with offset -10800 gives -9800000.
    if (!rows.empty()) after_ = std::make_pair(rows.back().utcMs + rows.back().offsetSeconds * 1000LL, rows.back().seq);
    // A full page leaves atEnd_ false even when nothing is left. The next call then returns no
    // rows and sets it.
    if (int(rows.size()) < count) atEnd_ = true;
    return rows;
}

std::vector<HistoryRow> historyRows(HistoryFile& file, const HistoryFilter& filter) {
    Stmt s = file.prepare(sqlFor(filter, false, false, false).constData());
    bindFilter(s.get(), filter);
    std::vector<HistoryRow> rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) rows.push_back(rowAt(s.get()));
    file.check(rc, "leitura");
    return rows;
}

QStringList historyLocations(HistoryFile& file) {
    // Reads the locais list, never the events.
    Stmt s = file.prepare("SELECT local FROM locais ORDER BY local");
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) out << textAt(s.get(), 0);
    file.check(rc, "leitura");
    return out;
}

QString locationOf(const QString& evento, const QString& estado) {
    // 12 and 16 are the lengths of "Conectado a " and "Desconectado de ".
    if (evento == u"Conexão" && estado.startsWith(u"Conectado a ")) return estado.mid(12);
    if (evento == u"Desconexão" && estado.startsWith(u"Desconectado de ")) return estado.mid(16);
    // The last ": " is used, so "A: B: S1" gives "A: B". colon > 0 also turns down a leading ": ".
    const qsizetype colon = estado.lastIndexOf(QStringLiteral(": "));
    return colon > 0 ? estado.left(colon) : QString();
}

}  // namespace r2t6
