// File stamps on Windows: the path in UTF-16, and the file's volume serial
// and index, size and last write time from one open handle (no access asked,
// every sharing allowed, so a file being replaced is not held up).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "panel/filestamp.h"

#include <windows.h>

namespace r2t6 {

namespace {

std::uint64_t join(DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; }

}  // namespace

FileStamp fileStamp(const std::filesystem::path& file) {
    FileStamp s;
    const HANDLE h = ::CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool got = ::GetFileInformationByHandle(h, &info) != 0;
        ::CloseHandle(h);
        if (got) {
            s.exists = true;
            s.volume = info.dwVolumeSerialNumber;
            s.id = join(info.nFileIndexHigh, info.nFileIndexLow);
            s.size = join(info.nFileSizeHigh, info.nFileSizeLow);
            s.modified = std::int64_t(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
            return s;
        }
    }
    // A file that cannot be opened may still be there: its attributes tell
    // size and last write, without the file's number.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return s;
    s.exists = true;
    s.size = join(data.nFileSizeHigh, data.nFileSizeLow);
    s.modified = std::int64_t(join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime));
    return s;
}

}  // namespace r2t6
