// Removing the launcher: two processes, started from the uninstall shortcut.
#pragma once

#include <string>

namespace qelmar {

// First stage ("... -u"): asks the player, then copies the running program to the
// temporary uninstaller and starts it with "-u <running program>".
void StartUninstall();

// Second stage ("-u <launcher>"): removes the shortcuts, the launcher and the res folder
// beside it, then the Start-menu folders when they are empty. The launcher and res are
// removed only when the launcher named is a plain file directly inside the data folder;
// anything else is refused with a line on stderr, and nothing outside is touched.
void FinishUninstall(const std::string& commandLine);

// The launcher path of a second-stage command line ("-u <path>": everything after the
// first three characters, blanks included), or "" when the line is shorter.
std::string UninstallLauncherPath(const std::string& commandLine);

// Whether the second stage may delete `launcher` and the res folder beside it: a launcher
// path directly inside the data folder as the file system sees it
// (IsLauncherPathInDataFolder), so a home reached through a link, or named with a trailing
// separator, is still the data folder, and a link out of it is not.
bool IsRemovableLauncherPath(const std::string& launcher);

// Deletes the launcher file, waiting while it is in use (the first stage is usually
// still running it): retries until it is gone or `timeoutMs` has passed. True when no
// file is left there.
bool DeleteLauncherFile(const std::string& launcher, int timeoutMs);
constexpr int kLauncherDeleteTimeoutMs = 10000;

// Moves a file or folder (with everything in it) to the trash, or deletes it where its
// volume has no trash. True on success.
bool ShellDeletePath(const std::string& path);

// Tells the desktop that `path` is gone.
void NotifyPathRemoved(const std::string& path);

// ShellDeletePath, then NotifyPathRemoved when it succeeded.
bool DeletePathAndNotify(const std::string& path);

// True when the folder holds nothing, and when there is nothing at `path` at all. Something
// there that cannot be listed (not a folder, or no access) is not empty.
bool IsFolderEmpty(const std::string& path);

// Platform: one attempt at a plain (not to the trash) delete of a launcher file. False
// while the file is in use: on Windows the delete fails; on Linux, where a running file
// can be unlinked, a process that runs it counts as using it and nothing is tried.
bool TryDeleteLauncherFile(const std::string& launcher);

}  // namespace qelmar
