#include "update/handover.h"

namespace qelmar {

// The hand-over arrives with the self-update; until then "-d" is a plain normal start.
void FinishUpdateHandOver(const std::string&) {}

}  // namespace qelmar
