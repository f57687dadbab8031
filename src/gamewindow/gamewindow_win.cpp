#include "gamewindow/gamewindow.h"
#include "install/install.h"
#include "update/updatedriver.h"

namespace qelmar {

// The Windows edition's windows are not built yet: a normal start does their work without
// them (install, update) and ends.
void RunGameWindow() {
    InstallLauncher();
    RunUpdate();
}

}  // namespace qelmar
