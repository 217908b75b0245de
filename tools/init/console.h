#pragma once
// The tool's text on its standard output and error, Portuguese intact: UTF-8
// into a pipe or a file, as on Linux; into a Windows console, the console's
// own wide characters, whatever its code page. One implementation per
// platform (console_posix.cpp, console_win32.cpp), chosen by CMake.

#include <QString>
#include <cstdio>

namespace r2t6 {

// Writes `text` as it is (add the line ends) to `stream`, stdout or stderr.
void writeText(std::FILE* stream, const QString& text);

}  // namespace r2t6
