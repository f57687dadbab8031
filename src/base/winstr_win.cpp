/*
 * Converts between Windows wide strings and the core's UTF-8 with the converters of text.cpp. Each
 * copy element by element is exact because wchar_t is 16 bits on Windows.
 */
#include "base/winstr.h"

#include "base/text.h"

namespace qelmar {

std::wstring Widen(const std::string& utf8) {
    std::u16string w = Utf8ToUtf16(utf8);
    return std::wstring(w.begin(), w.end());
}

std::string Narrow(const std::wstring& wide) {
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// A null pointer gives an empty string.
std::string Narrow(const wchar_t* wide) { return wide ? Narrow(std::wstring(wide)) : std::string(); }

std::string SystemErrorText(DWORD code) {
    wchar_t* buf = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate `buf`, which must be given back
    // with LocalFree.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A code with no system text becomes e.g. "error 12345".
    if (text.empty()) return Format("error %lu", static_cast<unsigned long>(code));
    return Narrow(text);
}

}  // namespace qelmar
