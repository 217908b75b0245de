#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "core/instancelock.h"

#include <windows.h>

namespace r2t6 {

// The lock is the mutex's existence: the system destroys a named object with
// its last handle, and a process's handles close when it ends, however it
// ends. Another user's panel made it with a security that keeps us from
// opening it: taken all the same.
bool InstanceLock::acquire(const std::filesystem::path&) {
    release();
    const HANDLE h = ::CreateMutexW(nullptr, TRUE, kInstanceMutexName);
    const DWORD error = ::GetLastError();
    if (h == nullptr) return error != ERROR_ACCESS_DENIED;
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

void InstanceLock::release() {
    if (handle_ == kNone) return;
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    ::ReleaseMutex(h);
    ::CloseHandle(h);
    handle_ = kNone;
}

// The data folder is one for the machine and so is the mutex: the second
// launcher or tool finds it taken and prepares nothing.
bool PreparationLock::acquire(const std::filesystem::path&, std::chrono::milliseconds) { return true; }

void PreparationLock::release() {}

bool bringRunningPanelForward() {
    // Only this session's windows are found: another user's panel is not.
    const HWND w = ::FindWindowW(nullptr, L"Painel de Controle R2T6 - Servidor");
    if (w == nullptr) return false;
    if (::IsIconic(w)) ::ShowWindow(w, SW_RESTORE);
    return ::SetForegroundWindow(w) != 0;
}

}  // namespace r2t6
