#pragma once
// While modules are supervised the workstation must not go to sleep on its
// own: a sleeping machine drops every link and sounds no alarm. StayAwake
// follows which positions are connected and holds the system's "stay awake"
// request from the first connected module until the last one is disconnected,
// and never longer than it lives. The request itself is the platform's
// (awake_win32.cpp, awake_posix.cpp). No Qt, so it is also checked on its own
// under wine (tests/platform/platformcheck.cpp).
// User-interface thread only: on Windows the request belongs to the thread
// that makes it.

#include <cstdint>

namespace r2t6 {

class StayAwake {
public:
    StayAwake() = default;
    ~StayAwake();
    StayAwake(const StayAwake&) = delete;
    StayAwake& operator=(const StayAwake&) = delete;

    // The link of `position` (1..31) opened or closed; telling twice changes nothing.
    void linkOpened(int position);
    void linkClosed(int position);
    int openLinks() const;

private:
    void follow();
    std::uint32_t open_ = 0;  // one bit per position
    bool requested_ = false;
};

// Keeps the system from sleeping (true; the display may still go dark) or
// lets it sleep again (false).
void requestSystemAwake(bool awake);
// Whether this thread's request holds, as the system reports it where it can
// (Windows); elsewhere, what was last asked.
bool systemAwakeRequested();

}  // namespace r2t6
