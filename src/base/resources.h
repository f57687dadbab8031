// Resources carried inside the program: by type ("ZIP", "PNG", ...) and number.
#pragma once

#include <cstddef>

namespace qelmar {

struct EmbeddedBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    explicit operator bool() const { return data != nullptr && size > 0; }
};

// The bytes stay valid for the life of the process. Empty when there is no such resource.
EmbeddedBytes FindEmbeddedResource(const char* type, int id);

}  // namespace qelmar
