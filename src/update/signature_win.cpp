/*
 * Checks the same signatures with CryptoAPI: the DER SubjectPublicKeyInfo is decoded and imported
 * into a verify-only RSA provider, a SHA-256 hash object takes the file in chunks up to Size(),
 * and the byte-reversed signature is verified against that hash.
 */
#include <windows.h>
// after windows.h
#include <wincrypt.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/winstr.h"
#include "update/signature.h"

namespace qelmar {

namespace {

// Releases whatever was obtained, hash and key before the provider they came from; info was
// allocated by CryptDecodeObjectEx's allocation flag, hence LocalFree.
struct CryptoHandles {
    HCRYPTPROV prov = 0;
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    CERT_PUBLIC_KEY_INFO* info = nullptr;
    ~CryptoHandles() {
        if (hash) CryptDestroyHash(hash);
        if (key) CryptDestroyKey(key);
        if (prov) CryptReleaseContext(prov, 0);
        if (info) LocalFree(info);
    }
};

}  // namespace

bool VerifySignature(ByteReader& file, const std::string& signature,
                     const std::string& publicKeyDer, std::string* problem) {
    CryptoHandles h;
    DWORD infoSize = 0;
    // Each of the three steps runs only when the one before succeeded; any handle already obtained
    // is released by h on return.
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                             reinterpret_cast<const BYTE*>(publicKeyDer.data()),
                             static_cast<DWORD>(publicKeyDer.size()), CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &h.info, &infoSize) ||
        !CryptAcquireContextW(&h.prov, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ||
        !CryptImportPublicKeyInfo(h.prov, X509_ASN_ENCODING, h.info, &h.key)) {
        *problem = "the built-in public key cannot be read";
        return false;
    }
    if (!CryptCreateHash(h.prov, CALG_SHA_256, 0, 0, &h.hash)) {
        *problem = "the signature check cannot start";
        return false;
    }
    std::vector<BYTE> buf(256 * 1024);
    for (std::uint64_t at = 0; at < file.Size();) {
        const std::uint64_t left = file.Size() - at;
        const long long n = file.ReadAt(at, reinterpret_cast<char*>(buf.data()),
                                        left < buf.size() ? left : buf.size());
        // Ends on a zero read too, which would otherwise repeat forever short of Size().
        if (n <= 0) {
            *problem = "the downloaded file cannot be read";
            return false;
        }
        // n never exceeds the 256 KiB buffer, so it fits a DWORD.
        if (!CryptHashData(h.hash, buf.data(), static_cast<DWORD>(n), 0)) {
            *problem = "the signature check failed";
            return false;
        }
        at += static_cast<std::uint64_t>(n);
    }
    // CryptoAPI takes the signature least significant byte first.
    std::string reversed(signature.rbegin(), signature.rend());
    if (!CryptVerifySignatureW(h.hash, reinterpret_cast<const BYTE*>(reversed.data()),
                               static_cast<DWORD>(reversed.size()), h.key, nullptr, 0)) {
        *problem = "the signature does not match";
        return false;
    }
    return true;
}

}  // namespace qelmar
