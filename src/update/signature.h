// Detached signatures of downloaded launchers: RSA PKCS#1 v1.5 over SHA-256, checked with
// the public key built into the launcher.
#pragma once

#include <string>

#include "base/fileutil.h"

namespace qelmar {

// The public key the launcher trusts (DER SubjectPublicKeyInfo), set by the build.
std::string BuiltInUpdateKey();

// True when `signature` is a signature of the open file's bytes (its first file.Size())
// made with the private half of `publicKeyDer`; otherwise false with the reason in
// `problem`.
bool VerifySignature(ByteReader& file, const std::string& signature,
                     const std::string& publicKeyDer, std::string* problem);

}  // namespace qelmar
