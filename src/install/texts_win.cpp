#include <windows.h>

#include "base/winstr.h"
#include "install/texts.h"

namespace qelmar {

std::string LoadBuiltInText(int id) {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself.
    int n = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id),
                        reinterpret_cast<wchar_t*>(&text), 0);
    if (n <= 0 || !text) return std::string();
    return Narrow(std::wstring(text, static_cast<size_t>(n)));
}

}  // namespace qelmar
