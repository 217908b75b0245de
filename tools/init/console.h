#pragma once
// The tool's text on its standard output and error, Portuguese intact: UTF-8
// into a pipe or a file, as on Linux; into a Windows console, the console's
// own wide characters, whatever its code page. One implementation per
// platform (console_posix.cpp, console_win32.cpp), chosen by CMake. No Qt, so
// it is also checked on its own under wine (tests/platform/platformcheck.cpp).

#include <cstdio>
#include <string_view>

namespace r2t6 {

// Writes `utf8` as it is (add the line ends) to `stream`, stdout or stderr.
// False when not all of it arrived (a full disk, a closed pipe): a report cut
// short must not pass for a whole one.
bool writeText(std::FILE* stream, std::string_view utf8);

// Writes `bytes` to `stream` unchanged, whatever it is (no line-end or code-page
// translation): a file's content sent to standard output. False as writeText.
bool writeBytes(std::FILE* stream, std::string_view bytes);

}  // namespace r2t6
