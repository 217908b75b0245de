#pragma once
// Whether a database file is one the panel can run on: what is wrong with it,
// in Portuguese, one finding per line. Reads only, so it also runs beside a
// running panel.

#include <QString>
#include <QStringList>

namespace r2t6 {

// What is wrong with a file, in two kinds. The file itself: it is missing,
// is not a database, fails integrity_check (nothing else is looked at then),
// lacks a table or a column the panel reads; the panel cannot run on it. Its
// records: values the panel starts on all the same (it names the module
// records' faults in a box at start-up).
struct DatabaseFindings {
    QStringList damage;
    QStringList records;
};
DatabaseFindings databaseFindings(const QString& databaseFile);

// Both kinds, the file's first; empty when the file is sound. Records: no
// settings row or more than one; module records holding
// values the location editor refuses, or two records at one position; a ring
// of more than 201 records, event numbers or the next event's number outside
// 0..200.
QStringList databaseProblems(const QString& databaseFile);

}  // namespace r2t6
