/*
 * Builds every installation path as text from the platform folder look-ups and the program's
 * loaded texts, joined with the edition's separator. The data folder path is computed once and
 * cached. The other functions derive from it, or from the application-data, programs and desktop
 * folders, on each call.
 */
#include "install/paths.h"

#include <cstdio>

#include "base/fileutil.h"
#include "base/process.h"
#include "base/text.h"
#include "install/texts.h"

namespace qelmar {

bool HaveAppDataFolder() {
    if (!AppDataFolder().empty()) return true;
    // Static, so the warning prints on the first failing call only.
    static bool said = false;
    if (!said) {
        std::fprintf(stderr,
                     "qelmar: no application data folder (HOME and XDG_DATA_HOME are unset); "
                     "nothing is installed, updated or uninstalled\n");
        said = true;
    }
    return false;
}

namespace {
const std::string kSep(1, kPathSeparator);
}

std::string GetDataFolder() {
    // Initialized on the first call only; a later change of the environment does not alter it.
    static const std::string cached =
        AppDataFolder() + kSep + LoadText(kTextDataRoot) + kSep + LoadText(kTextGameCode) + kSep;
    return cached;
}

std::string FileNameOf(const std::string& path) {
    size_t cut = path.find_last_of(kPathSeparator);
    // Without a separator the whole text is the name: "a" gives "a", and "d/a" gives "a".
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of(kPathSeparator);
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string DataFolderPath() {
    std::string folder = GetDataFolder();
    // Drops the trailing separator that GetDataFolder always appends.
    folder.pop_back();
    return folder;
}

bool IsLauncherPathInDataFolder(const std::string& path) {
    if (AppDataFolder().empty()) return false;
    const size_t cut = path.find_last_of(kPathSeparator);
    if (cut == std::string::npos) return false;
    const std::string name = path.substr(cut + 1);
    // A separator, drive or stream mark in the name would let it point somewhere other than
    // directly inside the folder.
    if (name.find_first_of("/\\:") != std::string::npos) return false;
    // Only dots and blanks ("", ".", "..", "...") name the folder itself or one above it.
    if (name.find_first_not_of(". ") == std::string::npos) return false;
    // Windows strips a trailing dot or blank, so "launcher." would open a different file than the
    // name says.
    if (kPathSeparator == '\\' && (name.back() == '.' || name.back() == ' ')) return false;
    // The folder part is compared by SameFolder rather than as text.
    return SameFolder(path.substr(0, cut), DataFolderPath());
}

std::string InstalledLauncherPath() {
    return DataFolderPath() + kSep + FileNameOf(RunningProgramPath());
}

std::string ResFolderPath() { return DataFolderPath() + kSep + "res"; }

std::string SettingsFilePath() { return GetDataFolder() + LoadText(kTextSettingsFile); }

std::string UpdateLogPath() { return GetDataFolder() + "res" + kSep + "update.log"; }

std::string UpdateCacheFolder() { return AppDataFolder() + kSep + "cache"; }

std::string TempLauncherPath() { return UpdateCacheFolder() + LoadText(kTextTempLauncherName); }

std::string TempUninstallerPath() { return AppDataFolder() + LoadText(kTextTempUninstaller); }

std::string DesktopShortcutName() {
    return Format("%s《%s》%s", LoadText(kTextDesktopBrand).c_str(),
                  LoadText(kTextGameTitle).c_str(), kShortcutExtension);
}

std::string DesktopShortcutPath() { return DesktopFolder() + kSep + DesktopShortcutName(); }

std::string StartMenuBrandFolder() { return ProgramsFolder() + kSep + LoadText(kTextBrand); }

std::string StartMenuGroupFolder() {
    return StartMenuBrandFolder() + kSep + LoadText(kTextGameTitle);
}

std::string GameShortcutPath() {
    return StartMenuGroupFolder() + kSep + LoadText(kTextGameTitle) + kShortcutExtension;
}

std::string UninstallShortcutPath() {
    return StartMenuGroupFolder() + kSep + LoadText(kTextUninstallName) + kShortcutExtension;
}

}  // namespace qelmar
