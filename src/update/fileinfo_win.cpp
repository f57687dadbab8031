#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "base/winstr.h"
#include "update/fileinfo.h"

namespace qelmar {

bool GetFileMd5(const std::string& path, std::string& digest) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    HCRYPTPROV prov = 0;
    if (!CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    HCRYPTHASH hash = 0;
    bool ok = CryptCreateHash(prov, CALG_MD5, 0, 0, &hash) != 0;
    std::vector<BYTE> buf(256 * 1024);
    while (ok) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buf.data(), static_cast<DWORD>(buf.size()), &read, nullptr)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        ok = CryptHashData(hash, buf.data(), read, 0) != 0;
    }
    BYTE md[16];
    DWORD len = sizeof(md);
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, md, &len, 0);
    if (hash) CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
    if (!ok) return false;
    digest += HexLower(md, len);
    return true;
}

std::string GetFileVersionText(const std::string& path) {
    std::wstring wide = Widen(path);
    if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return std::string();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) return kNoVersionText;
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(wide.c_str(), 0, size, info.data())) return std::string();
    const WORD* table = nullptr;
    UINT tableBytes = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(const_cast<WORD**>(&table)), &tableBytes) ||
        !table || tableBytes < 4)
        return std::string();
    std::wstring text;
    for (UINT i = 0; i + 4 <= tableBytes; i += 4) {
        wchar_t sub[64];
        swprintf(sub, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", table[i / 2],
                 table[i / 2 + 1]);
        wchar_t* value = nullptr;
        UINT chars = 0;
        if (VerQueryValueW(info.data(), sub, reinterpret_cast<void**>(&value), &chars) && value)
            text += value;
    }
    return Narrow(text);
}

}  // namespace qelmar
