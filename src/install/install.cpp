#include "install/install.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <vector>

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

// The numbers of a dotted version text: each component's leading decimal digits, 0 when
// it has none.
std::vector<unsigned long> VersionNumbers(const std::string& text) {
    std::vector<unsigned long> numbers;
    size_t at = 0;
    for (;;) {
        size_t stop = text.find('.', at);
        if (stop == std::string::npos) stop = text.size();
        unsigned long value = 0;
        for (size_t i = at; i < stop && text[i] >= '0' && text[i] <= '9'; ++i) {
            unsigned digit = static_cast<unsigned>(text[i] - '0');
            value = value > (ULONG_MAX - digit) / 10 ? ULONG_MAX : value * 10 + digit;
        }
        numbers.push_back(value);
        if (stop == text.size()) break;
        at = stop + 1;
    }
    return numbers;
}

// Below 0, 0 or above 0 as `a` is lower than, the same as or higher than `b`.
int CompareVersions(const std::string& a, const std::string& b) {
    const std::vector<unsigned long> x = VersionNumbers(a);
    const std::vector<unsigned long> y = VersionNumbers(b);
    for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        const unsigned long m = i < x.size() ? x[i] : 0;
        const unsigned long n = i < y.size() ? y[i] : 0;
        if (m != n) return m < n ? -1 : 1;
    }
    return 0;
}

bool HasVersion(const std::string& text) {
    if (text.empty() || text == kNoVersionText) return false;
    for (unsigned long n : VersionNumbers(text))
        if (n > 0) return true;
    return false;
}

// Anything at the path, a dangling link included.
bool SomethingAt(const std::string& path) {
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
    if (!HasVersion(installedVersion)) return true;
    return CompareVersions(installedVersion, runningVersion) < 0;
}

bool InstalledCopyIsNewer(const std::string& installedVersion, const std::string& runningVersion) {
    return HasVersion(installedVersion) && CompareVersions(installedVersion, runningVersion) > 0;
}

bool CopyFileAtomically(const std::string& from, const std::string& to) {
    const std::string tmp = TempSiblingPath(to);
    if (CopyFileContents(from, tmp) && FlushFileToDisk(tmp) && RenameOver(tmp, to)) return true;
    RemoveFile(tmp);
    return false;
}

bool RefreshInstalledCopy(const std::string& running, const std::string& installed) {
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
    RunFirstRunSetup(folder);

    const std::string running = RunningProgramPath();
    const std::string installed = folder + kSep + FileNameOf(running);
    WriteShortcuts(installed);
    RefreshInstalledCopy(running, installed);
}

}  // namespace qelmar
