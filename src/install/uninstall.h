// Removing the launcher: two processes, started from the uninstall shortcut.
#pragma once

#include <string>

namespace qelmar {

// First stage ("... -u"): asks the player, then starts the temporary uninstaller.
void StartUninstall();

// Second stage ("-u <launcher>"): removes the shortcuts, the launcher and its res folder.
void FinishUninstall(const std::string& commandLine);

}  // namespace qelmar
