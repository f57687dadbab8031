/*
 * Computes a file's MD5 as lowercase hex through the Windows CryptoAPI, and reads the FileVersion
 * strings from a file's version resource. GetMd5Of reads the file in 256 KiB pieces through
 * ByteReader::ReadAt and hashes each piece as it goes. GetFileVersionText walks the resource's
 * translation table and appends the FileVersion text of every language and code-page pair the
 * table lists.
 */
#include <windows.h>
// after windows.h
#include <wincrypt.h>

#include <vector>

#include "base/winstr.h"
#include "update/fileinfo.h"

namespace qelmar {

bool GetMd5Of(ByteReader& file, std::string& digest) {
    HCRYPTPROV prov = 0;
    if (!CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    HCRYPTHASH hash = 0;
    bool ok = CryptCreateHash(prov, CALG_MD5, 0, 0, &hash) != 0;
    std::vector<char> buf(256 * 1024);
    // The size is asked again on each round, so a file that shrinks while being read ends the loop
    // at its new size or through the n <= 0 check.
    for (uint64_t at = 0; ok && at < file.Size();) {
        const uint64_t left = file.Size() - at;
        const long long n = file.ReadAt(at, buf.data(), left < buf.size() ? left : buf.size());
        if (n <= 0) {  // shorter than when it was opened
            ok = false;
            break;
        }
        ok = CryptHashData(hash, reinterpret_cast<const BYTE*>(buf.data()), static_cast<DWORD>(n),
                           0) != 0;
        at += static_cast<uint64_t>(n);
    }
    BYTE md[16];
    DWORD len = sizeof(md);
    // Skipped once ok is false; in either case the hash and the provider are released below.
    ok = ok && CryptGetHashParam(hash, HP_HASHVAL, md, &len, 0);
    if (hash) CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
    if (!ok) return false;
    // Appends rather than replaces, so whatever the caller's digest already held stays in front.
    digest += HexLower(md, len);
    return true;
}

std::string GetFileVersionText(const std::string& path) {
    std::wstring wide = Widen(path);
    // A missing file gives an empty text, while a file with no version resource gives
    // kNoVersionText, so callers can tell the two apart.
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
    // Each translation entry is 4 bytes, two WORDs holding the language and then the code page, so
    // the entry at byte i starts at WORD index i/2. For example, tableBytes 8 visits WORDs 0,1 and
    // then 2,3, and the two texts are joined with no separator.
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
