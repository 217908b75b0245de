#pragma once
// Finding events in the history: by period, location, kind and text, newest
// first a page at a time (the window), or a whole period oldest first (the
// export). A period is wall-clock time at the workstation, as the operator
// read it when the event happened: each event is placed by its own UTC offset,
// so a period that crosses a clock change holds what the clock showed.

#include "history/historyfile.h"

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

namespace r2t6 {

struct HistoryFilter {
    std::optional<QDateTime> from, to;  // wall-clock local times, both ends included
    QString local;                      // exact location; empty: every one
    QString evento;                     // "Entrada", "Saída", "Conexão", "Desconexão"; empty: every kind
    QString text;                       // found in any column, case aside; empty: no search
};

struct HistoryRow {
    qint64 seq = 0;
    qint64 utcMs = 0;
    int offsetSeconds = 0;
    QString local;
    QStringList columns;  // the report's eight texts
};

// The pages of one search, newest first by wall-clock time (then by the order
// they were recorded). Each page starts where the last one ended, so a page costs the same at ten million
// events as at a hundred.
class HistoryPages {
public:
    HistoryPages(HistoryFile& file, HistoryFilter filter);
    // Up to `count` more rows; fewer at the end. Throws StorageError.
    std::vector<HistoryRow> next(int count);
    bool atEnd() const { return atEnd_; }

private:
    HistoryFile& file_;
    HistoryFilter filter_;
    std::optional<std::pair<qint64, qint64>> after_;  // (wall-clock ms, seq) of the last row given
    bool atEnd_ = false;
};

// Every event of the filter, oldest first (for the export). Throws StorageError.
std::vector<HistoryRow> historyRows(HistoryFile& file, const HistoryFilter& filter);

// The locations the history has seen, sorted.
QStringList historyLocations(HistoryFile& file);

// The location an event's Estado names ("Conectado a X", "Desconectado de X",
// "X: S1 ligada", "X: E1-ON"), for records read back from the ring.
QString locationOf(const QString& evento, const QString& estado);

}  // namespace r2t6
