// The generated resource table of the Linux edition.
#pragma once

#include <cstddef>

namespace qelmar {

struct EmbeddedEntry {
    const char* type;
    int id;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedEntry kEmbeddedTable[];  // ends with a null type

}  // namespace qelmar
