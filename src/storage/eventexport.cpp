#include "storage/eventexport.h"

#include "storage/modulerecords.h"
#include "storage/reader.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QRegularExpression>

namespace r2t6 {

namespace {
constexpr int kRing = 201;  // the report grid's rows, the ring's capacity

// The grid's columns, in its order.
const QString* const kColumns[] = {&col::Indice,      &col::Tipo_evento, &col::Descricao,   &col::Data_evento,
                                   &col::Hora_evento, &col::Ip_causador, &col::Ns_causador, &col::Acao};

QString quotedName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

QString textOf(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// A field a spreadsheet would take for a formula (a location or an address
// typed as "=...", "+...", "-...", "@...", or after a tab or a line break)
// gets an apostrophe before it, which the spreadsheet shows and never runs:
// the operator sees what was stored, marked. A tab in front, the other usual
// guard, would be invisible and change what a search or a sort finds. The
// report's own "- - - - -" (no serial) stays as it is.
QString inert(const QString& text) {
    static const QString triggers = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !triggers.contains(text.front()) || text == u"- - - - -") return text;
    return QLatin1Char('\'') + text;
}

QByteArray csvField(const QString& text) {
    QByteArray utf8 = inert(text).toUtf8();
    if (utf8.contains(';') || utf8.contains('"') || utf8.contains('\r') || utf8.contains('\n'))
        return '"' + utf8.replace("\"", "\"\"") + '"';
    return utf8;
}

void appendLine(QByteArray& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) out += ';';
        out += csvField(fields[i]);
    }
    out += "\r\n";
}
}  // namespace

QStringList eventGridHeaders() {
    return {QStringLiteral("N"),    QStringLiteral("Evento"), QStringLiteral("Estado"), QStringLiteral("Data"),
            QStringLiteral("Hora"), QStringLiteral("IP"),     QStringLiteral("ID"),     QStringLiteral("Obs")};
}

std::vector<int> ringOrder(const std::vector<RingSlot>& ring, int nextNumber) {
    const int n = int(ring.size());
    int start = 0;  // table order unless the ring is full and was written over
    if (n >= kRing && nextNumber >= 0 && nextNumber < n) {
        const bool justFilled = nextNumber == n - 1 && ring[nextNumber].indice == nextNumber - 1;
        if (!justFilled) start = nextNumber;
    }
    std::vector<int> order;
    for (int k = 0; k < n; ++k) {
        const int place = (start + k) % n;
        if (!ring[place].empty) order.push_back(place);
    }
    return order;
}

std::vector<QStringList> readEvents(const QString& databaseFile) {
    Reader r(databaseFile);
    QStringList cols;
    for (const QString* c : kColumns) cols << quotedName(*c);
    const QByteArray rowsSql =
        QStringLiteral("SELECT %1, typeof(%2) FROM %3 ORDER BY rowid")
            .arg(cols.join(QStringLiteral(", ")), quotedName(col::Indice), quotedName(kEventosTable))
            .toUtf8();
    const QByteArray nextSql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1")
                                   .arg(quotedName(col::Ultimo_indice_registrado), quotedName(kValoresTable))
                                   .toUtf8();
    // One snapshot for the number and the rows: a record the panel stores
    // meanwhile is either wholly in it or not at all.
    r.check(r.exec("BEGIN"), "begin");
    std::vector<QStringList> texts;
    std::vector<RingSlot> ring;
    int next = 0;
    {
        sqlite3_stmt* raw = nullptr;
        r.check(sqlite3_prepare_v2(r.handle(), nextSql.constData(), -1, &raw, nullptr), "read");
        Stmt s(raw);
        int rc = sqlite3_step(s.get());
        r.check(rc, "read");
        if (rc == SQLITE_ROW)
            next = sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER
                       ? int(qBound(qint64(-1), qint64(sqlite3_column_int64(s.get(), 0)), qint64(kRing)))
                       : -1;
    }
    {
        sqlite3_stmt* raw = nullptr;
        r.check(sqlite3_prepare_v2(r.handle(), rowsSql.constData(), -1, &raw, nullptr), "read");
        Stmt s(raw);
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            QStringList row;
            RingSlot slot;
            slot.empty = true;
            for (int i = 0; i < 8; ++i) {
                row << textOf(s.get(), i);
                if (i > 0 && !row.back().isEmpty()) slot.empty = false;
            }
            const bool whole = textOf(s.get(), 8) == u"integer";
            slot.indice = whole ? int(qBound(qint64(-1), qint64(sqlite3_column_int64(s.get(), 0)), qint64(kRing))) : -1;
            if (whole) row[0] = QString::number(sqlite3_column_int64(s.get(), 0));
            texts.push_back(row);
            ring.push_back(slot);
        }
        r.check(rc, "read");
    }
    r.exec("COMMIT");
    std::vector<QStringList> out;
    for (int place : ringOrder(ring, next)) out.push_back(texts[place]);
    return out;
}

std::optional<QDate> parseWorkstationDate(const QString& text, const QLocale& locale) {
    // ISO and the Brazilian day-first form read the same in every locale, so a
    // period typed or stored that way never depends on where the tool runs.
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    static const QRegularExpression brazilian(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QString t = text.trimmed();
    QDate d;
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const QRegularExpressionMatch b = brazilian.match(t); b.hasMatch()) {
        d = QDate(b.captured(3).toInt(), b.captured(2).toInt(), b.captured(1).toInt());
    } else {
        d = locale.toDate(t, QLocale::ShortFormat);
        // A two-digit year reads as 19xx; the panel's records are of this century.
        if (d.isValid() && d.year() < 1970) d = d.addYears(100);
    }
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::vector<QStringList> eventsBetween(const std::vector<QStringList>& rows, std::optional<QDate> from,
                                       std::optional<QDate> to, int* undated, const QLocale& locale) {
    if (undated) *undated = 0;
    if (!from && !to) return rows;
    std::vector<QStringList> out;
    for (const QStringList& row : rows) {
        const std::optional<QDate> d = parseWorkstationDate(row.value(3), locale);
        if (!d) {
            if (undated) ++*undated;
            continue;
        }
        if ((from && *d < *from) || (to && *d > *to)) continue;
        out.push_back(row);
    }
    return out;
}

QByteArray eventsCsv(const std::vector<QStringList>& rows) {
    QByteArray out("\xEF\xBB\xBF");
    appendLine(out, eventGridHeaders());
    return out + eventsCsvLines(rows);
}

QByteArray eventsCsvLines(const std::vector<QStringList>& rows) {
    QByteArray out;
    for (const QStringList& row : rows) appendLine(out, row);
    return out;
}

}  // namespace r2t6
