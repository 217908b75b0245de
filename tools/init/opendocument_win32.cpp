#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "opendocument.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs
#include <QDir>

namespace r2t6 {

// The shell's "open" verb: the program associated with .csv (Excel, LibreOffice).
bool openWithDesktop(const QString& file) {
    const std::wstring path = QDir::toNativeSeparators(file).toStdWString();
    const auto rc =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return rc > 32;
}

}  // namespace r2t6
