#pragma once
// Opens a file with the program the desktop uses for its kind (a CSV file:
// the spreadsheet), as a double click on it would. One implementation per
// platform (opendocument_posix.cpp, opendocument_win32.cpp), chosen by CMake.

#include <QString>

namespace r2t6 {

// False when no program could be started for it.
bool openWithDesktop(const QString& file);

}  // namespace r2t6
