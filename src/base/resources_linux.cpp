/*
 * Finds an embedded resource by a linear scan of the generated table. It stops at the null type
 * and matches both id and type name.
 */
#include <cstring>

#include "base/resources.h"
#include "base/resources_table.h"

namespace qelmar {

EmbeddedBytes FindEmbeddedResource(const char* type, int id) {
    for (const EmbeddedEntry* e = kEmbeddedTable; e->type; ++e)
        if (e->id == id && std::strcmp(e->type, type) == 0) return EmbeddedBytes{e->data, e->size};
    return EmbeddedBytes{};
}

}  // namespace qelmar
