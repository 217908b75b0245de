#include "become.h"

#include <windows.h>
#include <QDir>
#include <cstdio>
#include <string>

namespace r2t6 {

int becomePanel(const QString& path) {
    // Windows cannot replace a process image: the panel gets a process of its
    // own and the launcher ends, so the operator sees one program either way.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    std::wstring commandLine = L"\"" + file + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "painel-r2t6-launcher: %ls: erro %lu\n", file.c_str(), GetLastError());
        return 127;
    }
    // The menu gave the launcher the right to bring a window forward; the
    // panel gets it too, before it runs, so a second start can raise the
    // panel already open.
    AllowSetForegroundWindow(process.dwProcessId);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace r2t6
