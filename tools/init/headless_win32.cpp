#include "headless.h"

namespace r2t6 {

// Windows always has its desktop, and the Windows build carries only its own
// platform plug-in: nothing to choose.
void preferHeadlessPlatform(bool) {}

void platformChosen() {}

}  // namespace r2t6
