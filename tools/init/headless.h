#pragma once
// Drawing the lamp pictures needs the GUI module, not a display: before the
// application object exists, the tool asks for a platform that needs none
// where the system offers one. One implementation per platform
// (headless_posix.cpp, headless_win32.cpp), chosen by CMake.

namespace r2t6 {

void preferHeadlessPlatform();

}  // namespace r2t6
