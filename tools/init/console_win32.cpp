#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <string>

namespace r2t6 {

// A console reads bytes in its own code page (the OEM one, 850 on a Brazilian
// workstation), which neither the ANSI bytes of QString::toLocal8Bit nor UTF-8
// match: the console gets wide characters instead, and everything else
// (a pipe, a file) gets the UTF-8 bytes.
bool writeText(std::FILE* stream, std::string_view utf8) {
    const HANDLE h = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) && !utf8.empty()) {
        std::fflush(stream);
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
        std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
        // The console's own line ends, as the C library's text mode gives a file.
        std::wstring lines;
        for (const wchar_t c : wide) {
            if (c == L'\n') lines += L'\r';
            lines += c;
        }
        DWORD written = 0;
        return ::WriteConsoleW(h, lines.data(), DWORD(lines.size()), &written, nullptr) && written == lines.size();
    }
    const bool all = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && all && !std::ferror(stream);
}

bool writeBytes(std::FILE* stream, std::string_view bytes) {
    // Text mode would turn every LF into CRLF, so CRLF would arrive as CR CR LF.
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
    const bool all = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fflush(stream) == 0 && all && !std::ferror(stream);
}

}  // namespace r2t6
