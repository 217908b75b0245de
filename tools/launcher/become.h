#pragma once
// The launcher's last step: hand over to the panel. One implementation per
// platform (become_posix.cpp, become_win32.cpp), chosen by CMake.

#include <QString>

namespace r2t6 {

// Runs the panel at `path` in place of the launcher. On POSIX the process is
// replaced and this returns only on failure; on Windows the panel is started
// as a process of its own and this returns once it runs. Returns the system's
// reason when the panel could not be started, an empty text otherwise.
QString becomePanel(const QString& path);

}  // namespace r2t6
