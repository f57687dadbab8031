#include "update/signature.h"

#include <cstddef>

namespace qelmar {

// Generated from the build's public key file.
extern const unsigned char kUpdatePublicKeyDer[];
extern const std::size_t kUpdatePublicKeyDerSize;

std::string BuiltInUpdateKey() {
    return std::string(reinterpret_cast<const char*>(kUpdatePublicKeyDer), kUpdatePublicKeyDerSize);
}

}  // namespace qelmar
