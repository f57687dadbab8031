/*
 * Finds an embedded resource inside the program's own module by number and type. The locked bytes
 * belong to the loaded image.
 */
#include <windows.h>

#include "base/resources.h"
#include "base/winstr.h"

namespace qelmar {

EmbeddedBytes FindEmbeddedResource(const char* type, int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), Widen(type).c_str());
    if (!info) return EmbeddedBytes{};
    DWORD size = SizeofResource(module, info);
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    // A resource of size 0 counts as missing, which matches the false value of EmbeddedBytes.
    if (!data || size == 0) return EmbeddedBytes{};
    return EmbeddedBytes{static_cast<const unsigned char*>(data), size};
}

}  // namespace qelmar
