#pragma once
// The event records taken out of the file: the ring read in the order the
// events happened, as CSV that a spreadsheet set up for Brazilian Portuguese
// opens as it is (';' between fields, a byte-order mark, CRLF line ends).

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace r2t6 {

// The report grid's headers, in its column order.
QStringList eventGridHeaders();

// One record as the ring holds it: its place in table order and its Indice
// (-1 when empty or not a number).
struct RingSlot {
    int indice = -1;
    bool empty = false;  // no text in any column: the start-up record, nothing happened
};

// Places of `ring` (table order) from the oldest event to the newest, the
// empty ones left out. `nextNumber` is the number the next event takes (the
// settings row's Ultimo_indice_registrado). The panel appends records until the
// table holds a full ring and only then overwrites, at the write position:
// there the oldest record stands, except right after the ring's last record
// was appended, when it is that newest one (its Indice one below its place).
std::vector<int> ringOrder(const std::vector<RingSlot>& ring, int nextNumber);

// Every event record of the file, oldest first, each as the grid's eight
// texts; read in one read transaction, which never holds the panel's writes
// back. Throws StorageError when the file, a table or a column is missing.
std::vector<QStringList> readEvents(const QString& databaseFile);

// A date as 2026-12-31 or 31/12/2026 (day first, in every locale), or else as
// the workstation writes dates (the locale's short format, a two-digit year
// taken as 20xx); nullopt otherwise.
std::optional<QDate> parseWorkstationDate(const QString& text, const QLocale& locale = QLocale::system());

// The rows whose Data column falls within [from, to] (either may be absent);
// `undated` counts the rows whose date could not be read (left out).
std::vector<QStringList> eventsBetween(const std::vector<QStringList>& rows, std::optional<QDate> from,
                                       std::optional<QDate> to, int* undated = nullptr,
                                       const QLocale& locale = QLocale::system());

// The CSV: UTF-8 byte-order mark, the header line, one line per row, ';'
// between fields, CRLF after every line; a field holding ';', '"', CR or LF
// is quoted with its quotes doubled. A field starting with '=', '+', '-',
// '@', a tab or CR, which a spreadsheet would run as a formula, starts with
// an apostrophe instead, the report's "- - - - -" aside.
QByteArray eventsCsv(const std::vector<QStringList>& rows);
// The lines of `rows` alone, as eventsCsv() writes them after its header: for
// an export written a part at a time.
QByteArray eventsCsvLines(const std::vector<QStringList>& rows);

}  // namespace r2t6
