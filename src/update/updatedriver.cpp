#include "update/updatedriver.h"

namespace qelmar {

// The update arrives with the interface-server work.
void RunUpdate() {}

}  // namespace qelmar
