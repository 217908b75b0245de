#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "console.h"

#include <windows.h>
#include <QByteArray>
#include <string>

namespace r2t6 {

// A console reads bytes in its own code page (the OEM one, 850 on a Brazilian
// workstation), which neither the ANSI bytes of QString::toLocal8Bit nor UTF-8
// match: the console gets wide characters instead, and everything else
// (a pipe, a file) gets UTF-8.
void writeText(std::FILE* stream, const QString& text) {
    const HANDLE h = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode)) {
        std::fflush(stream);
        // The console's own line ends, as the C library's text mode gives a file.
        QString lines = text;
        lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        const std::wstring wide = lines.toStdWString();
        DWORD written = 0;
        ::WriteConsoleW(h, wide.data(), DWORD(wide.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace r2t6
