#include <windows.h>

#include "base/winstr.h"
#include "update/updatelog.h"

namespace qelmar {

bool LocalTimeNow(LogTime* out) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    *out = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return true;
}

bool AppendExclusive(const std::string& path, const std::string& bytes) {
    std::wstring wide = Widen(path);
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        file.reset(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER zero{}, end{};
    if (!SetFilePointerEx(file.get(), zero, &end, FILE_END)) return false;
    DWORD written = 0;
    if (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size())
        return true;
    // A line is there whole or not at all: on a full disk the part written goes again, so
    // the next line does not start in the middle of this one.
    if (SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN)) SetEndOfFile(file.get());
    return false;
}

}  // namespace qelmar
