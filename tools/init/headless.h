#pragma once
// Drawing the lamp pictures needs the GUI module, not a display: before the
// application object exists, the tool asks for a platform that needs none
// where the system offers one. One implementation per platform
// (headless_posix.cpp, headless_win32.cpp), chosen by CMake.

namespace r2t6 {

// `display`: the run may show a box (the menu's export); where the session has
// a display, the system's own platform is kept for it.
void preferHeadlessPlatform(bool display);

// After the application object is made: undoes what preferHeadlessPlatform()
// set up only for choosing the platform, so the programs the tool starts get
// the environment it was given.
void platformChosen();

}  // namespace r2t6
