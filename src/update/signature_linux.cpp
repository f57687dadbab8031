#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <memory>
#include <vector>

#include "base/fileutil.h"
#include "update/signature.h"

namespace qelmar {

bool VerifyFileSignature(const std::string& path, const std::string& signature,
                         const std::string& publicKeyDer, std::string* problem) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(publicKeyDer.data());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        d2i_PUBKEY(nullptr, &at, static_cast<long>(publicKeyDer.size())), EVP_PKEY_free);
    if (!key) {
        *problem = "the built-in public key cannot be read";
        return false;
    }
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) {
        *problem = "the downloaded file cannot be read";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        *problem = "the signature check cannot start";
        return false;
    }
    std::vector<char> buf(256 * 1024);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0 &&
            EVP_DigestVerifyUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount())) != 1) {
            *problem = "the signature check failed";
            return false;
        }
    }
    if (in.bad()) {
        *problem = "the downloaded file cannot be read";
        return false;
    }
    if (EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size()) != 1) {
        *problem = "the signature does not match";
        return false;
    }
    return true;
}

}  // namespace qelmar
