#pragma once
// Where the database file, the history file and the lamp pictures live. Nothing else configures the panel.

#include <QString>

namespace r2t6 {

// C:\QLM_RediruZedozeda_T6\ on Windows; $XDG_DATA_HOME/QLM_RediruZedozeda_T6/
// (default ~/.local/share/...) elsewhere. Always ends with a separator.
// One implementation per platform (datafolder_posix.cpp, datafolder_win32.cpp),
// chosen by CMake.
QString defaultDataFolder();

QString databasePath(const QString& folder);  // folder + "Bd"
QString historyPath(const QString& folder);   // folder + "Historico"

enum class Lamp { InputOn, InputOff, OutputOn, OutputOff };
QString lampFileName(Lamp lamp);  // LedON_azul.png, LedOFF_azul.png, LedON_verde.png, LedOFF_verde.png
QString lampPath(const QString& folder, Lamp lamp);

}  // namespace r2t6
