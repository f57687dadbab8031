// Stands in for the system's web browser (and for whatever else opens addresses) in the game
// page view's tests: registered in the tests' own Wine prefix as the program that opens them,
// it appends the address it was given (its first argument; "-" without one) as one line to the
// file named by QELMAR_OPEN_LOG, and ends.
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/winstr.h"

int wmain(int argc, wchar_t** argv) {
    const wchar_t* log = _wgetenv(L"QELMAR_OPEN_LOG");
    if (!log || !*log) return 2;
    const std::string line = (argc > 1 ? qelmar::Narrow(argv[1]) : std::string("-")) + "\n";
    // One write at the end of the file: lines of recorders that run at once never mix.
    qelmar::UniqueHandle file(CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    return WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                   written == line.size()
               ? 0
               : 1;
}
