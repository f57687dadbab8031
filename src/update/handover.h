// The hand-over between launcher processes at the end of a self-update.
#pragma once

#include <string>

namespace qelmar {

// Starts the downloaded launcher with "-d <installed launcher>" and ends this process.
// Returns only when the start failed (logged); the current launcher then carries on.
void StartTempLauncher(const std::string& tempExe, const std::string& installedExe);

// "-d <installed launcher>": copies this program over the installed launcher, logs the
// result and starts it. Returns when there is nothing to do, the target is refused or the
// copy failed; the process then goes on as a normal start.
void FinishUpdateHandOver(const std::string& commandLine);

// The hand-over replaces only a launcher inside the data folder (in it or below it, with
// no "." or ".." steps).
bool IsHandOverTarget(const std::string& target);

// Copies the running program over `target`: into a new file beside it, then renamed over
// it, so `target` is always either the old or the new launcher. While `target` is in use
// the rename is retried for up to `waitMs`. 0 or the system's error code.
unsigned long CopySelfOver(const std::string& self, const std::string& target, int waitMs);

}  // namespace qelmar
