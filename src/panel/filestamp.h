#pragma once
// What the system says about a file, enough to tell that it was replaced,
// rewritten or removed since it was last looked at. One implementation per
// platform (filestamp_posix.cpp, filestamp_win32.cpp), chosen by the build.

#include <cstdint>
#include <filesystem>

namespace r2t6 {

struct FileStamp {
    bool exists = false;
    std::uint64_t volume = 0;  // the device or volume that holds it
    std::uint64_t id = 0;      // the file's number on that volume (a replaced file gets a new one)
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // last write, in the platform's finest unit
    bool operator==(const FileStamp&) const = default;
};

// One look at the file; a file that cannot be looked at counts as missing.
FileStamp fileStamp(const std::filesystem::path& file);

}  // namespace r2t6
