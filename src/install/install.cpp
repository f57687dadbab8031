#include "install/install.h"

#include "install/firstrun.h"
#include "install/paths.h"
#include "base/fileutil.h"
#include "install/texts.h"

namespace qelmar {

// For now: the data folder and the first-run set-up. Shortcuts and the installed copy
// come with the uninstall work.
void InstallLauncher() {
    const std::string sep(1, kPathSeparator);
    std::string folder = AppDataFolder() + sep + LoadText(kTextDataRoot);
    if (!FolderExists(folder)) CreateFolder(folder);
    folder += sep + LoadText(kTextGameCode);
    if (!FolderExists(folder)) CreateFolder(folder);
    RunFirstRunSetup(folder);
}

}  // namespace qelmar
