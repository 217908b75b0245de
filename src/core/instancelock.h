#pragma once
// One panel per data folder. Two panels on one folder would poll the same
// modules and write one event ring with two counters, so a start that finds
// the lock taken opens no panel. The system drops the lock when its holder
// ends, however it ends: a crashed or killed panel never blocks the next start.
// One implementation per platform (instancelock_posix.cpp,
// instancelock_win32.cpp), chosen by CMake.
//
// POSIX: flock() on the empty file painel.lock in the data folder (never on Bd:
// SQLite's fcntl locks on Bd would go with any descriptor of it closed), opened
// close-on-exec, so a program the holder starts does not keep the lock.
// Windows: the data folder is one for the whole machine, so the lock is the
// named mutex kInstanceMutexName of the global namespace, the same for every
// session; the folder is not looked at.

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace r2t6 {

// The installer tests this same name (OpenMutex) to see that a panel runs.
inline constexpr const wchar_t* kInstanceMutexName = L"Global\\PainelR2T6";

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False only when another holder (a running panel) has the lock of
    // `folder`. True when this object now holds it, and also where there is
    // nothing to lock (POSIX: the folder does not exist yet, the lock file
    // can be neither made nor opened, or the folder's file system has no
    // locks): a lock must never keep the operator from the panel, which
    // reports a missing folder itself. held() tells the two apart: the
    // programs that change the folder's files refuse to go on without it.
    bool acquire(const std::filesystem::path& folder);
    bool held() const { return handle_ != kNone; }
    void release();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;  // a descriptor (POSIX) or a HANDLE (Windows)
};

// Held by the programs that make or change a data folder's files (the menu's
// launcher on a first start, the provisioning tool) for as long as they work
// on it, so two of them never work on one folder together and the second
// sees what the first made. The panel does not take it.
// POSIX: flock() on the folder's parent folder (made when missing), since the
// data folder itself may not be there yet; the data folder's own lock cannot
// be taken before it is. Windows: nothing to hold, the machine's one mutex of
// InstanceLock already keeps them apart.
class PreparationLock {
public:
    PreparationLock() = default;
    ~PreparationLock() { release(); }
    PreparationLock(const PreparationLock&) = delete;
    PreparationLock& operator=(const PreparationLock&) = delete;

    static constexpr std::chrono::milliseconds kForever{-1};

    // Waits up to `wait` (kForever: until the other holder lets go; zero: not
    // at all) and answers false when another still holds it. True also where
    // there is nothing to lock (the parent can be neither made nor opened):
    // the work that follows reports that itself. Folders that share a parent
    // share the lock, so a short wait is worth giving.
    bool acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    bool held() const { return handle_ != kNone; }
    void release();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// Brings the running panel's main window forward (restored when minimised).
// False where that cannot be done: another session's panel, a panel still on
// its splash, and POSIX, where no window system lets a program raise another's.
bool bringRunningPanelForward();

}  // namespace r2t6
