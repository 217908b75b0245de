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

// Creates a new database file with both tables and the settings row.
// Throws StorageError when the file exists (unless replace) or cannot be written.
void createDatabase(const QString& path, const QString& accessPassword, bool replace = false,
                    const SettingsDefaults& defaults = {});

// Changes only Senha_software of the settings row of an existing file.
void setAccessPassword(const QString& path, const QString& accessPassword);

}  // namespace r2t6
