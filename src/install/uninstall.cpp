#include "install/uninstall.h"

namespace qelmar {

// Uninstall arrives with the shortcuts; until then both stages do nothing.
void StartUninstall() {}
void FinishUninstall(const std::string&) {}

}  // namespace qelmar
