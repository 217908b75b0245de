#pragma once
// The history beside a copy of the database, for the tool's backup, restore
// and check: the copy's name, what is wrong with a history file and what one
// holds.

#include "history/historyfile.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace r2t6 {

// The history copy that goes with a copy of Bd: "-historico" before the
// name's last ".ext", else at its end ("/x/copia.db" -> "/x/copia-historico.db",
// "/x/Bd" -> "/x/Bd-historico").
QString historyCompanion(const QString& databaseCopy);

// What is wrong with a history file, in Portuguese, one finding a line; empty
// when it is sound (ours, a version this program reads, passing
// integrity_check). Reads only, so it also runs beside a running panel.
QStringList historyProblems(const QString& path);

// The time an event's workstation showed, as a date and time without offset.
QDateTime wallClock(qint64 utcMs, int offsetSeconds);

// The first and the last wall-clock time of the history's events; nullopt
// when it holds none. Throws StorageError.
std::optional<std::pair<QDateTime, QDateTime>> historySpan(HistoryFile& file);

struct HistorySummary {
    int keepDays = 0;
    int maxMb = 0;
    qint64 events = 0;
    std::optional<QDateTime> oldest, newest;  // wall-clock times, as wallClock() gives them
};
// Throws StorageError.
HistorySummary historySummary(HistoryFile& file);

// "Histórico: guardar 400 dias, até 2048 MB"
QString historySettingsText(const HistoryFile& file);

}  // namespace r2t6
