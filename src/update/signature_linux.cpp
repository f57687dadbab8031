/*
 * Checks a detached signature with OpenSSL: the DER key is parsed, a SHA-256 verify context is
 * started on it, the file is fed through in chunks up to Size(), and the final call compares the
 * signature; each failing stage sets its own text in problem.
 */
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/fileutil.h"
#include "update/signature.h"

namespace qelmar {

bool VerifySignature(ByteReader& file, const std::string& signature,
                     const std::string& publicKeyDer, std::string* problem) {
    // d2i_PUBKEY advances the pointer it is given, so a copy is passed rather than the string's
    // own data.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(publicKeyDer.data());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        d2i_PUBKEY(nullptr, &at, static_cast<long>(publicKeyDer.size())), EVP_PKEY_free);
    if (!key) {
        *problem = "the built-in public key cannot be read";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        *problem = "the signature check cannot start";
        return false;
    }
    // A 600 KiB file is read as 256, 256 and 88 KiB.
    std::vector<char> buf(256 * 1024);
    for (std::uint64_t at = 0; at < file.Size();) {
        const std::uint64_t left = file.Size() - at;
        const long long n = file.ReadAt(at, buf.data(), left < buf.size() ? left : buf.size());
        // A zero read before Size() is reached counts as a failure, so the loop cannot spin
        // forever.
        if (n <= 0) {
            *problem = "the downloaded file cannot be read";
            return false;
        }
        if (EVP_DigestVerifyUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1) {
            *problem = "the signature check failed";
            return false;
        }
        at += static_cast<std::uint64_t>(n);
    }
    if (EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size()) != 1) {
        *problem = "the signature does not match";
        return false;
    }
    return true;
}

}  // namespace qelmar
