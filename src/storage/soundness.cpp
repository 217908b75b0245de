/*
 * Reports what is wrong with a database file without changing it, in the two lists that
 * databaseFindings fills. The file-level checks run first, in order: the file exists, looks like a
 * database, passes the integrity check, and has both tables with every column. Each failure stops
 * the checks that depend on it. Only then are rows read, all inside one read transaction. The
 * settings row, module records and event ring are then judged with the rules the location editor
 * applies.
 */
#include "storage/soundness.h"

#include "storage/modulerecords.h"
#include "storage/reader.h"
#include "storage/recordrules.h"
#include "storage/schema.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QFileInfo>
#include <QVariant>
#include <map>

namespace r2t6 {

namespace {
// Slots in the event ring: event numbers and the next event's number run from 0 to kRing − 1, that
// is 0 to 200.
constexpr int kRing = 201;

QString quotedName(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Integers come back as qint64, which wholeNumber relies on. Anything not integer, float or null,
// blobs included, is read as UTF-8 text.
QVariant valueOf(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(s, i));
        case SQLITE_NULL:
            return QVariant();
        default:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                              sqlite3_column_bytes(s, i)));
    }
}

// Every row of `table` in table order, as column -> value (only the columns asked for).
std::vector<std::map<QString, QVariant>> readRows(const Reader& r, const QString& table, const QStringList& columns) {
    // The columns are selected in the order given, so index i of each row matches columns[i].
    // ORDER BY rowid makes row 0 the first stored row, which checkSettings takes as the settings
    // row.
    QStringList q;
    for (const QString& c : columns) q << quotedName(c);
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                               .arg(q.join(QStringLiteral(", ")), quotedName(table))
                               .toUtf8();
    sqlite3_stmt* raw = nullptr;
    r.check(sqlite3_prepare_v2(r.handle(), sql.constData(), -1, &raw, nullptr), "read");
    Stmt s(raw);
    std::vector<std::map<QString, QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        std::map<QString, QVariant> row;
        for (int i = 0; i < int(columns.size()); ++i) row[columns[i]] = valueOf(s.get(), i);
        rows.push_back(std::move(row));
    }
    r.check(rc, "read");
    return rows;
}

QStringList declaredColumns(const Reader& r, const QString& table) {
    sqlite3_stmt* raw = nullptr;
    r.check(sqlite3_prepare_v2(r.handle(), "SELECT name FROM pragma_table_info(?1)", -1, &raw, nullptr), "read");
    Stmt s(raw);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(s.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList cols;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    r.check(rc, "read");
    return cols;
}

// The table or the columns of `wanted` it lacks, each as a finding; true when it has them all.
bool checkColumns(const Reader& r, const QString& table, const QStringList& wanted, QStringList& problems) {
    const QStringList have = declaredColumns(r, table);
    if (have.isEmpty()) {
        problems << QStringLiteral("Falta a tabela %1.").arg(table);
        return false;
    }
    bool whole = true;
    for (const QString& c : wanted)
        if (!have.contains(c)) {
            problems << QStringLiteral("Falta a coluna %1 na tabela %2.").arg(c, table);
            whole = false;
        }
    return whole;
}

// A value is blank when it is null or only whitespace; a stored 0 is not blank.
bool blank(const QVariant& v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

// An integer the file holds as one, or as decimal text; nullopt otherwise.
std::optional<qint64> wholeNumber(const QVariant& v) {
    // Example: integer 200 or text " 200 " give 200. Text "2a0", a float 3.0 or null give nullopt,
    // so an index stored as a float counts as out of range.
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString shown(const QVariant& v) { return v.isNull() ? QStringLiteral("(vazio)") : v.toString(); }

void checkSettings(const std::vector<std::map<QString, QVariant>>& rows, QStringList& problems) {
    // The settings row is the first; a later row without location or position looks like another one.
    if (rows.empty()) {
        problems << QStringLiteral("Bd_Valores não tem a linha de configurações.");
        return;
    }
    // Later rows with both location and position blank are counted, not listed; checkModules skips
    // the same rows.
    int extra = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (blank(rows[i].at(col::Local)) && blank(rows[i].at(col::Posicao_tela))) ++extra;
    if (extra > 0)
        problems
            << QStringLiteral("Bd_Valores tem mais de uma linha de configurações (%1 além da primeira).").arg(extra);
    const QVariant next = rows[0].at(col::Ultimo_indice_registrado);
    const std::optional<qint64> n = wholeNumber(next);
    // Example: 201 or -1 is a finding, while 0 and 200 pass; a null next number is shown as
    // (vazio).
    if (!n || *n < 0 || *n > kRing - 1)
        problems << QStringLiteral("O número do próximo evento (Ultimo_indice_registrado = %1) está fora de 0 a 200.")
                        .arg(shown(next));
}

void checkModules(const std::vector<std::map<QString, QVariant>>& rows, QStringList& problems) {
    std::map<int, QString> takenBy;
    // Starts at index 1, past the settings row. A record is named by its location or, when that is
    // empty, by its 1-based line, so index 2 is "linha 3".
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (blank(row.at(col::Local)) && blank(row.at(col::Posicao_tela))) continue;  // reported above
        const QString local = row.at(col::Local).toString();
        const QString name =
            local.isEmpty() ? QStringLiteral("linha %1").arg(i + 1) : QStringLiteral("\"%1\"").arg(local);
        // The position as the panel reads it back: the stored text as a number.
        const int position = positionFromText(row.at(col::Posicao_tela).toString());
        // When positionFromText gives 0, checkPosition gets the trimmed text's plain number
        // instead, and such a record is left out of the duplicate check below.
        const int shownPosition = position ? position : row.at(col::Posicao_tela).toString().trimmed().toInt();
        // Every rule runs and each non-empty answer becomes its own finding, so one record can add
        // up to six lines.
        for (const QString& w : {checkLocal(local), checkPosition(shownPosition), checkHost(row.at(col::Ip).toString()),
                                 checkPort(row.at(col::Porta).toString()), checkSerial(row.at(col::Ns).toString()),
                                 checkConnectPassword(row.at(col::Senha_conecta).toString())})
            if (!w.isEmpty()) problems << QStringLiteral("Módulo %1: %2").arg(name, w);
        if (position == 0) continue;
        // takenBy keeps the first record seen at each position, and a later one is reported
        // against it, with the position in two digits: 3 shows as 03.
        const auto [it, fresh] = takenBy.emplace(position, name);
        if (!fresh)
            problems << QStringLiteral("A posição %1 tem dois módulos: %2 e %3.")
                            .arg(position, 2, 10, QLatin1Char('0'))
                            .arg(it->second, name);
    }
}

void checkRing(const std::vector<std::map<QString, QVariant>>& rows, QStringList& problems) {
    // An oversized ring is a single finding; the index check below still runs over every row.
    if (int(rows.size()) > kRing)
        problems << QStringLiteral("BD_Eventos tem %1 registros; o máximo é 201.").arg(rows.size());
    int outside = 0;
    QString first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QVariant v = rows[i].at(col::Indice);
        const std::optional<qint64> n = wholeNumber(v);
        if (n && *n >= 0 && *n <= kRing - 1) continue;
        // Only the first bad index is quoted, with its 1-based record number; the rest are only
        // counted.
        if (outside++ == 0) first = QStringLiteral("registro %1: %2").arg(i + 1).arg(shown(v));
    }
    if (outside > 0)
        problems << QStringLiteral("BD_Eventos tem %1 número(s) de evento fora de 0 a 200 (o primeiro, %2).")
                        .arg(outside)
                        .arg(first);
}
}  // namespace

DatabaseFindings databaseFindings(const QString& databaseFile) {
    DatabaseFindings f;
    // Each early return leaves records empty, since nothing past this point is read.
    if (!QFileInfo(databaseFile).isFile()) {
        f.damage << QStringLiteral("O arquivo %1 não existe.").arg(databaseFile);
        return f;
    }
    if (!looksLikeDatabase(databaseFile)) {
        f.damage << QStringLiteral("O arquivo %1 não é um banco de dados.").arg(databaseFile);
        return f;
    }
    try {
        Reader r(databaseFile);
        // This one BEGIN holds for every read below, so the integrity check and both tables' rows
        // see one state of the file, whatever a running panel commits meanwhile.
        r.check(r.exec("BEGIN"), "begin");
        const QStringList damage = integrityProblems(r.handle());
        // An integrity failure ends the checks: no column or row findings are reported for a
        // damaged file.
        if (!damage.isEmpty()) {
            for (const QString& d : damage)
                f.damage << QStringLiteral("Falha na verificação de integridade: %1").arg(d);
            return f;
        }
        const QStringList valores = valoresColumns();
        const QStringList eventos = eventosColumns();
        // The rows of a table are read only when it has every column.
        if (checkColumns(r, kValoresTable, valores, f.damage)) {
            const auto valoresRows = readRows(r, kValoresTable, valores);
            checkSettings(valoresRows, f.records);
            checkModules(valoresRows, f.records);
        }
        // Each table is checked on its own, so a Bd_Valores lacking columns does not keep the ring
        // from being checked.
        if (checkColumns(r, kEventosTable, eventos, f.damage))
            checkRing(readRows(r, kEventosTable, eventos), f.records);
        r.exec("COMMIT");
    } catch (const StorageError& e) {
        f.damage << e.text();
    }
    return f;
}

QStringList databaseProblems(const QString& databaseFile) {
    const DatabaseFindings f = databaseFindings(databaseFile);
    return f.damage + f.records;
}

}  // namespace r2t6
