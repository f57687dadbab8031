/*
 * Installs the launcher into the per-user data folder. InstallLauncher creates the folder levels,
 * runs the first-run setup, writes shortcuts that point at the installed path and then brings the
 * installed copy up to date. RefreshInstalledCopy decides by comparing the version texts of both
 * files, and it copies through a temporary file renamed over the target.
 */
#include "install/install.h"

#include <cstdio>
#include <filesystem>

#include "base/fileutil.h"
#include "base/process.h"
#include "install/firstrun.h"
#include "install/paths.h"
#include "install/shortcut.h"
#include "install/texts.h"
#include "update/fileinfo.h"

namespace qelmar {

namespace {

const std::string kSep(1, kPathSeparator);

// Anything at the path, a dangling link included.
bool SomethingAt(const std::string& path) {
    // symlink_status does not follow links, so a dangling link counts as present and no shortcut
    // is written over it; a look-up error counts as nothing there.
    std::error_code ec;
    return std::filesystem::symlink_status(FsPath(path), ec).type() !=
               std::filesystem::file_type::not_found &&
           !ec;
}

void WriteShortcuts(const std::string& installed) {
    const std::string desktop = DesktopFolder();
    // A desktop that is not there is not made; the player has no desktop to put it on.
    if (!desktop.empty() && FolderExists(desktop) && !SomethingAt(DesktopShortcutPath()))
        CreateShortcut(installed, "1", desktop, DesktopShortcutName(), false);

    const std::string programs = ProgramsFolder();
    if (programs.empty()) return;
    CreateUserFolderPath(programs);
    const std::string brand = StartMenuBrandFolder();
    if (!FolderExists(brand)) CreateFolder(brand);
    const std::string group = StartMenuGroupFolder();
    if (!FolderExists(group)) CreateFolder(group);
    const std::string ext = kShortcutExtension;
    // With the game entry in the menu, a system-wide launcher's entry would be a second one.
    if (CreateShortcut(installed, "1", group, LoadText(kTextGameTitle) + ext, false))
        HideSystemMenuEntry();
    CreateShortcut(installed, "-u", group, LoadText(kTextUninstallName) + ext, true);
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(FsPath(a), FsPath(b), ec) && !ec;
}

bool InstalledCopyIsOutdated(const std::string& installedVersion,
                             const std::string& runningVersion) {
    // Any usable version is higher than none.
    if (!VersionIsHigher(installedVersion, std::string())) return true;
    // Otherwise only a strictly higher running version replaces it: installed 1.2 and running 1.3
    // give true, while equal versions give false.
    return VersionIsHigher(runningVersion, installedVersion);
}

bool InstalledCopyIsNewer(const std::string& installedVersion, const std::string& runningVersion) {
    return VersionIsHigher(installedVersion, runningVersion);
}

bool CopyFileAtomically(const std::string& from, const std::string& to) {
    const std::string tmp = TempSiblingPath(to);
    // Short-circuits so the rename happens only after a complete, flushed copy; any failed step
    // removes the temporary.
    if (CopyFileContents(from, tmp) && FlushFileToDisk(tmp) && RenameOver(tmp, to)) return true;
    RemoveFile(tmp);
    return false;
}

bool RefreshInstalledCopy(const std::string& running, const std::string& installed) {
    // A launcher started from its installed place would copy onto itself; such a start, or an
    // unknown running path, copies nothing.
    if (running.empty() || IsSameFile(running, installed)) return false;
    if (!InstalledCopyIsOutdated(GetFileVersionText(installed), GetFileVersionText(running)))
        return false;
    if (CopyFileAtomically(running, installed)) return true;
    std::fprintf(stderr, "qelmar: could not copy %s to %s\n", running.c_str(), installed.c_str());
    return false;
}

void InstallLauncher() {
    if (!HaveAppDataFolder()) return;
    const std::string appData = AppDataFolder();
    CreateUserFolderPath(appData);
    std::string folder = appData + kSep + LoadText(kTextDataRoot);
    if (!FolderExists(folder)) CreateFolder(folder);
    folder += kSep + LoadText(kTextGameCode);
    if (!FolderExists(folder)) CreateFolder(folder);
    // Runs after the data folder exists, since the setup creates res inside it.
    RunFirstRunSetup(folder);

    const std::string running = RunningProgramPath();
    const std::string installed = folder + kSep + FileNameOf(running);
    // Shortcuts name the installed path, which is fixed, so they can be written before the copy
    // and are valid once it appears.
    WriteShortcuts(installed);
    RefreshInstalledCopy(running, installed);
}

}  // namespace qelmar
