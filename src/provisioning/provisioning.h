#pragma once
// Bringing a data folder into being: the database file with its settings row
// and the four lamp pictures, drawn here.

#include "core/datafolder.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace r2t6 {

inline const QString kDefaultAccessPassword = QStringLiteral("1234");

// The built-in picture of a lamp: the one the folder's files are made from,
// and what the panel shows where a file is missing or cannot be read.
QImage drawLampPicture(Lamp lamp);

// Draws LedON/LedOFF in blue and green (PNG) into the folder.
void writeLampPictures(const QString& folder);

// Creates the folder, the history file when missing (an existing one is kept,
// also when replace), the database (refusing an existing one unless replace)
// and the lamp pictures. A history file this program cannot use is refused
// before anything is made. Throws StorageError on failure, having removed
// what it made. Returns whether Bd alone holds the new database (see
// foldBackLog()).
bool provisionDataFolder(const QString& folder, const QString& accessPassword, bool replace);

// A module as the provisioning tool registers it: stored as the location editor
// stores a new record (see writeNewModuleRecord()), with no connection password
// and the access password of the settings row.
struct ModuleEntry {
    QString local;
    int position = 0;  // 1..15
    QString host;
    QString port;
    QString serial;
};

// What registerModules() did.
struct ModulesStored {
    bool stored = false;       // every entry; otherwise nothing at all
    int repeatedPosition = 0;  // refused: two entries for this position
    int takenPosition = 0;     // refused: this position already has a module record
    QString takenBy;           // ... named so
    bool foldedBack = true;    // Bd alone holds them (see foldBackLog())
    // Per entry, the Local of every record it took the place of, in table order:
    // none when added, one when replaced, more where older versions left two
    // records at one position.
    QList<QStringList> replaced;
};

// The position two entries share (the first such), 0 when none does.
int repeatedPosition(const QList<ModuleEntry>& entries);

// Stores every entry or none, in one transaction. A position that already has
// a module record is refused, unless replace: then that record is rewritten with
// the entry (and any further record at that position, left by older versions,
// deleted), keeping its place in the list. Two entries for one position are
// always refused. Throws StorageError when the file cannot be read or written.
ModulesStored registerModules(const QString& databaseFile, const QList<ModuleEntry>& entries, bool replace);

}  // namespace r2t6
