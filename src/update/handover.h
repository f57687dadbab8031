// The hand-over between launcher processes at the end of a self-update.
#pragma once

#include <string>

#include "base/fileutil.h"

namespace qelmar {

class DownloadedLauncher;

// Starts the downloaded launcher (the very file that was checked, still held) with
// "-d <installed launcher>" and ends this process. Returns only when the start failed
// (logged); the current launcher then carries on.
void StartTempLauncher(DownloadedLauncher& tempExe, const std::string& installedExe);

// "-d <installed launcher>": copies this program over the installed launcher, logs the
// result and starts it. Returns when there is nothing to do, the target is refused or the
// copy failed; the process then goes on as a normal start. What is copied is the running
// program's own image (OpenRunningImage), not whatever sits at its path now.
void FinishUpdateHandOver(const std::string& commandLine);

// The hand-over replaces only a launcher directly inside the data folder, compared as the
// file system sees it (IsLauncherPathInDataFolder).
bool IsHandOverTarget(const std::string& target);

// Copies `self` (the running program's image) over `target`: into a new file beside it,
// then renamed over it, so `target` is always either the old or the new launcher. While
// `target` is in use the rename is retried for up to `waitMs`. 0 or the system's error
// code.
unsigned long CopySelfOver(ByteReader& self, const std::string& target, int waitMs);

}  // namespace qelmar
