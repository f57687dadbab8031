// Every folder and file of the installation, built as text with the edition's separator.
#pragma once

#include <string>

namespace qelmar {

extern const char kPathSeparator;  // '\\' on Windows, '/' on Linux

// Shell folder look-ups (platform). An empty text when the look-up fails.
std::string AppDataFolder();             // the user's roaming application data / $XDG_DATA_HOME
std::string DesktopFolder();             // the desktop folder
std::string ProgramsFolder();            // Start-menu programs / $XDG_DATA_HOME/applications
extern const char kShortcutExtension[];  // ".lnk" / ".desktop"

// The application-data folder when there is one. Without one (no HOME and no XDG_DATA_HOME)
// the steps that need it are skipped: the first call says so on stderr, once per process.
bool HaveAppDataFolder();

// application data + sep + "plenk" + sep + "somu" + sep. Built on the first call and
// cached for the life of the process; creates nothing.
std::string GetDataFolder();

std::string FileNameOf(const std::string& path);  // the text after the last separator
std::string FolderOf(const std::string& path);    // the text before it ("" without one)

std::string DataFolderPath();  // GetDataFolder() without its final separator

// Whether `path` names a launcher directly inside the data folder: its folder is the data
// folder as the file system sees it (links resolved, repeated and trailing separators
// dropped; see SameFolder), and its name is a plain file name (not ".", "..", blanks, and
// with no separator, drive or stream mark; on Windows no trailing dot or blank, which the
// system would drop). The hand-over replaces, and the uninstall removes, only such a file.
bool IsLauncherPathInDataFolder(const std::string& path);
std::string InstalledLauncherPath();  // data folder + sep + the running program's file name
std::string ResFolderPath();          // data folder + sep + "res"
std::string SettingsFilePath();       // GetDataFolder() + "res//systemset.ini"
std::string UpdateLogPath();          // GetDataFolder() + "res" + sep + "update.log"
std::string UpdateCacheFolder();      // application data + sep + "cache"
std::string TempLauncherPath();       // update cache folder + sep + "zrsomutmp.exe"
std::string TempUninstallerPath();    // application data + sep + "cache" + sep + "zrsomutmpu.exe"

std::string DesktopShortcutName();  // "Brisel《Qelmar》" + extension
std::string DesktopShortcutPath();
std::string StartMenuBrandFolder();   // programs + sep + "Brisel"
std::string StartMenuGroupFolder();   // brand folder + sep + "Qelmar"
std::string GameShortcutPath();       // group folder + sep + "Qelmar" + extension
std::string UninstallShortcutPath();  // group folder + sep + "卸载-Qelmar" + extension

}  // namespace qelmar
