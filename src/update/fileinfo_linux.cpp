/*
 * Supplies the Linux edition's MD5 of an open file, through OpenSSL's EVP interface, and a
 * launcher's version text from its ELF section.
 */
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/fileutil.h"
#include "update/fileinfo.h"

namespace qelmar {

bool GetMd5Of(ByteReader& file, std::string& digest) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return false;
    std::vector<char> buf(256 * 1024);
    // Reads at most 256 KiB per step; a read of zero or less fails, and `digest` is appended to
    // only after the final step succeeds.
    for (uint64_t at = 0; at < file.Size();) {
        const uint64_t left = file.Size() - at;
        const long long n = file.ReadAt(at, buf.data(), left < buf.size() ? left : buf.size());
        if (n <= 0) return false;  // shorter than when it was opened
        if (EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1) return false;
        at += static_cast<uint64_t>(n);
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return false;
    digest += HexLower(md, len);
    return true;
}

std::string GetFileVersionText(const std::string& path) {
    if (!PathExists(path)) return std::string();
    RegularFile file(path);
    // A path that exists but cannot open as a regular file gives kNoVersionText; a missing one
    // gives "".
    return file ? ElfFileVersionText(file) : kNoVersionText;
}

}  // namespace qelmar
