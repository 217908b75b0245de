#include "link/awake.h"

namespace r2t6 {

// Nothing is asked of the system on Linux. A logind "sleep" inhibitor (the
// only one logind honours beyond its own idle action, off by default) would
// also block a suspend the user asks for, from the menu or the lid, which the
// Windows request does not; the desktops' idle suspend is held through their
// own session interfaces instead; and either means a D-Bus client in the
// floor of the program. The operators' workstations run Windows.
namespace {
thread_local bool asked = false;
}

void requestSystemAwake(bool awake) { asked = awake; }

bool systemAwakeRequested() { return asked; }

}  // namespace r2t6
