#include "become.h"

#include <windows.h>
#include <QDir>
#include <string>

namespace r2t6 {

namespace {
// The system's own words for an error, in the user's language, and its
// number. Some name the file as "%1" ("%1 não é um aplicativo Win32 válido."):
// it is put in by hand, since an insert the text asks for and the call does
// not give would be read from nowhere.
QString systemReason(DWORD error, const QString& file) {
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    reason.replace(QStringLiteral("%1"), file);
    if (text) LocalFree(text);
    const QString number = QStringLiteral("erro %1").arg(error);
    return reason.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(reason, number);
}
}  // namespace

QString becomePanel(const QString& path) {
    // Windows cannot replace a process image: the panel gets a process of its
    // own and the launcher ends, so the operator sees one program either way.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    std::wstring commandLine = L"\"" + file + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process)) {
        return systemReason(GetLastError(), QDir::toNativeSeparators(path));
    }
    // The menu gave the launcher the right to bring a window forward; the
    // panel gets it too, before it runs, so a second start can raise the
    // panel already open.
    AllowSetForegroundWindow(process.dwProcessId);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace r2t6
