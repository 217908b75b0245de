#pragma once
// The tables the panel needs, as the provisioning tool creates them.

#include <QString>
#include <QStringList>

namespace r2t6 {

QStringList valoresColumns();  // every column of Bd_Valores, in declared order
QStringList eventosColumns();  // every column of BD_Eventos, in declared order

struct SettingsDefaults {
    int quantity = 7;  // ">10": all fifteen positions
    int width = 975;
    int height = 760;
};

class Database;

// Copies the write-ahead log into the file, so that Bd alone is the database.
// Once a change is committed it is stored, in the log beside the file, whether
// or not this succeeds: returns false when it could not be done (another
// program reading the file keeps it from finishing); the next clean close of
// the panel or the next change by the tool folds the log back.
bool foldBackLog(Database& conn);

// Creates a new database file with both tables and the settings row.
// Throws StorageError when the file exists (unless replace) or cannot be written.
// Returns foldBackLog()'s answer.
bool createDatabase(const QString& path, const QString& accessPassword, bool replace = false,
                    const SettingsDefaults& defaults = {});

// Changes only Senha_software of the settings row of an existing file.
// Returns foldBackLog()'s answer.
bool setAccessPassword(const QString& path, const QString& accessPassword);

}  // namespace r2t6
