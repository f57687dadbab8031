/*
 * Finds a built-in text by a linear search of the generated table, giving empty when the id is
 * absent.
 */
#include "install/texts.h"
#include "install/texts_table.h"

namespace qelmar {

std::string LoadBuiltInText(int id) {
    for (int i = 0; i < kTextTableSize; ++i)
        if (kTextTable[i].id == id) return kTextTable[i].text;
    return std::string();
}

}  // namespace qelmar
