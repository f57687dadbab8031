// The launcher installs itself at every normal start.
#pragma once

namespace qelmar {

// Data folder, first-run set-up, shortcuts, and the installed copy of the running launcher.
void InstallLauncher();

}  // namespace qelmar
