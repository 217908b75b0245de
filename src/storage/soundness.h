#pragma once
// Whether a database file is one the panel can run on: what is wrong with it,
// in Portuguese, one finding per line. Reads only, so it also runs beside a
// running panel.

#include <QString>
#include <QStringList>

namespace r2t6 {

// Empty when the file is sound. Finds: a file that is missing, is not a
// database or fails integrity_check (nothing else is looked at then); missing
// tables or columns; no settings row or more than one; module records holding
// values the location editor refuses, or two records at one position; a ring
// of more than 201 records, event numbers or the next event's number outside
// 0..200.
QStringList databaseProblems(const QString& databaseFile);

}  // namespace r2t6
