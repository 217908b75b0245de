#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "link/awake.h"

#include <windows.h>

namespace r2t6 {

// The system, not the display: a screen that goes dark drops no link. The
// request lasts (ES_CONTINUOUS) until the next one, or until the thread ends,
// which also covers an ending that skips the destructors.
void requestSystemAwake(bool awake) {
    ::SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

bool systemAwakeRequested() {
    // Without ES_CONTINUOUS the call leaves the lasting request as it is and
    // returns it.
    const EXECUTION_STATE s = ::SetThreadExecutionState(0);
    return (s & ES_CONTINUOUS) && (s & ES_SYSTEM_REQUIRED);
}

}  // namespace r2t6
