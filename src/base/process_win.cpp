/*
 * Windows forms of the process helpers. Text is converted between UTF-8 and UTF-16 only at the API
 * calls.
 */
#include <windows.h>

#include "base/process.h"
#include "base/winstr.h"

namespace qelmar {

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(unsigned long pid) {
    if (pid == 0) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // A process that cannot be opened for lack of access still exists, so it counts as running.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // A wait of 0 only polls; a signalled handle means the process has ended.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

std::string RunningProgramPath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        // When the path is cut short, n equals the buffer size, so n < size means it fit;
        // otherwise the buffer doubles and the call is tried again.
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::string();
        if (n < buf.size()) {
            buf.resize(n);
            return Narrow(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

bool StartProcess(const std::string& program, const std::vector<std::string>& words) {
    std::string line;
    for (const auto& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    std::wstring wide = Widen(line);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so a mutable buffer is passed. With no
    // words, null is passed.
    BOOL ok = CreateProcessW(Widen(program).c_str(), words.empty() ? nullptr : wide.data(), nullptr,
                             nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &si, &pi);
    if (!ok) return false;
    // The caller does not wait, so both handles are closed at once.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool StartProcessWithOwnArguments(const std::string& program) {
    const std::string rest = CommandLineAfterProgram(Narrow(GetCommandLineW()));
    // For program `C:\x y\q.exe` and own line `old.exe -a` the one word becomes `"C:\x y\q.exe"
    // -a`.
    return StartProcess(program, {"\"" + program + "\"" + rest});
}

}  // namespace qelmar
