// The launcher installs itself at every normal start.
#pragma once

#include <string>

namespace qelmar {

// Data folder, first-run set-up, shortcuts, and the installed copy of the running launcher.
void InstallLauncher();

// Whether the installed launcher must be replaced by the running one, given both version
// texts. Versions compare component by component as numbers (1.0.0.10 < 2.0.0.0; missing
// components count as 0); an installed launcher that is missing or carries no usable
// version (empty text, no version block, no number above 0) is always replaced.
bool InstalledCopyIsOutdated(const std::string& installedVersion,
                             const std::string& runningVersion);

// Whether the installed launcher is newer than the running one: it carries a usable
// version, higher component by component than the running launcher's.
bool InstalledCopyIsNewer(const std::string& installedVersion, const std::string& runningVersion);

// Copies `running` over `installed` when the installed copy is outdated and is not the
// running file itself. True when a copy was made.
bool RefreshInstalledCopy(const std::string& running, const std::string& installed);

// Copies `from` over `to` in one step: the copy is written beside `to`, flushed, then
// renamed over it, so `to` is always either the old file or the whole new one. The copy
// keeps `from`'s permissions (a launcher stays executable). False on failure, and then
// `to` is untouched.
bool CopyFileAtomically(const std::string& from, const std::string& to);

// Whether two paths are one file: the same text, or the same file on disk.
bool IsSameFile(const std::string& a, const std::string& b);

// Platform: creates `path` and any missing folder above it, private to the user. For the
// per-user base folders, which may not exist yet on a fresh account.
bool CreateUserFolderPath(const std::string& path);

// Platform: copies the bytes of `from` into the new file `to`, with `from`'s permissions.
bool CopyFileContents(const std::string& from, const std::string& to);

}  // namespace qelmar
