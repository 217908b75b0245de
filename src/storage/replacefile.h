#pragma once
// Putting a finished file under a name that may already be taken, in one
// step: whoever opens the name finds the old file or the new one, whole,
// never neither. One implementation per platform (replacefile_posix.cpp,
// replacefile_win32.cpp), chosen by CMake; Qt's rename never replaces.

#include <QString>

namespace r2t6 {

// Gives `from` the name `to` (the same folder), replacing a file of that name,
// and makes the change durable. False, both names as they were, when the
// system refuses (on Windows, also while another program has `to` open).
bool replaceFile(const QString& from, const QString& to);

}  // namespace r2t6
