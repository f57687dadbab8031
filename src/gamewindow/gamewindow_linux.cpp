#include <cstdio>

#include "gamewindow/gamewindow.h"
#include "install/install.h"
#include "install/texts.h"
#include "update/updatedriver.h"

namespace qelmar {

// Until the windows exist, a normal start does their work without them: install, update.
void RunGameWindow() {
    InstallLauncher();
    RunUpdate();
    std::printf("%s: %s\n", LoadText(kTextDisplayName).c_str(), LoadText(kTextLoginUrl).c_str());
}

}  // namespace qelmar
