/*
 * Takes the POSIX locks with flock(): the panel's lock on painel.lock in the data folder, and the
 * preparation lock on that folder's parent. Each object keeps its one descriptor in handle_,
 * closing it drops the lock, and acquire first releases whatever the object already holds.
 */
#include "core/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace r2t6 {

bool InstanceLock::acquire(const std::filesystem::path& folder) {
    release();
    const std::filesystem::path file = folder / "painel.lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    // A folder the operator may read but not write: a lock file left there
    // before still locks; the panel's own storage message says the rest.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // Nothing to lock: true, with held() staying false.
    if (fd < 0) return true;
    int status;
    do status = ::flock(fd, LOCK_EX | LOCK_NB);
    while (status != 0 && errno == EINTR);
    if (status != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        // Only EWOULDBLOCK, another holder, gives false; any other flock failure counts as nothing
        // to lock.
        return !busy;
    }
    handle_ = fd;
    return true;
}

void InstanceLock::release() {
    if (handle_ == kNone) return;
    ::close(int(handle_));  // the lock goes with the only descriptor
    handle_ = kNone;
}

bool PreparationLock::acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    release();
    std::filesystem::path data = folder.lexically_normal();
    // For example "/d/QLM/" normalises to an empty file name, so data becomes "/d/QLM" and the
    // parent "/d".
    if (!data.has_filename()) data = data.parent_path();  // "a/b/" names b
    std::filesystem::path parent = data.parent_path();
    if (parent.empty()) parent = ".";
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // A negative wait (kForever) blocks inside flock; otherwise it retries without blocking
        // every 20 ms until the deadline, so a zero wait tries once.
        const int status = ::flock(fd, LOCK_EX | (wait < std::chrono::milliseconds::zero() ? 0 : LOCK_NB));
        if (status == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return !busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    handle_ = fd;
    return true;
}

void PreparationLock::release() {
    if (handle_ == kNone) return;
    ::close(int(handle_));
    handle_ = kNone;
}

bool bringRunningPanelForward() { return false; }

}  // namespace r2t6
