// File stamps on POSIX systems: one stat() a look.

#include "panel/filestamp.h"

#include <sys/stat.h>

namespace r2t6 {

FileStamp fileStamp(const std::filesystem::path& file) {
    struct stat st {};
    FileStamp s;
    if (::stat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.volume = std::uint64_t(st.st_dev);
    s.id = std::uint64_t(st.st_ino);
    s.size = std::uint64_t(st.st_size);
    s.modified = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

}  // namespace r2t6
