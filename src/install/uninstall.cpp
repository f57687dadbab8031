/*
 * Runs the uninstall in two stages. StartUninstall asks for confirmation, copies the running
 * program to a temporary uninstaller and starts it with "-u" and the running path. FinishUninstall
 * removes the shortcuts, shows the system menu entry again, deletes the launcher and its res
 * folder, then removes start-menu folders left empty. Only a launcher path that
 * IsLauncherPathInDataFolder accepts and whose file carries a version block is deleted.
 */
#include "install/uninstall.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/fileutil.h"
#include "base/process.h"
#include "base/text.h"
#include "install/install.h"
#include "install/paths.h"
#include "install/shortcut.h"
#include "install/texts.h"
#include "update/fileinfo.h"
#include "widgets/messagebox.h"

namespace qelmar {

namespace {

const std::string kSep(1, kPathSeparator);

// Anything at the path, a dangling link included.
bool SomethingAt(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as something present.
    auto type = std::filesystem::symlink_status(FsPath(path), ec).type();
    return !ec && type != std::filesystem::file_type::not_found;
}

void DeleteIfPresent(const std::string& path) {
    if (SomethingAt(path)) DeletePathAndNotify(path);
}

// A launcher is a file that carries a version block; other files a player keeps in the
// data folder are not the second stage's to delete.
bool IsLauncherFile(const std::string& path) {
    if (!RegularFile(path)) return false;
    const std::string version = GetFileVersionText(path);
    // A missing version block, or the no-version text, marks the file as not a launcher.
    return !version.empty() && version != kNoVersionText;
}

void RemoveLauncherAndRes(const std::string& launcher) {
    if (!IsRemovableLauncherPath(launcher)) {
        std::fprintf(stderr,
                     "qelmar: uninstall refused \"%s\": only the launcher inside %s is removed\n",
                     launcher.c_str(), DataFolderPath().c_str());
        return;
    }
    if (SomethingAt(launcher)) {
        // A file that is no launcher says the command line is not the uninstall shortcut's:
        // nothing beside it is touched either.
        if (!IsLauncherFile(launcher)) {
            std::fprintf(stderr, "qelmar: uninstall refused \"%s\": not a launcher\n",
                         launcher.c_str());
            return;
        }
        // The launcher may still be closing, so deletion is retried until the timeout.
        if (!DeleteLauncherFile(launcher, kLauncherDeleteTimeoutMs))
            std::fprintf(stderr, "qelmar: uninstall left \"%s\": it is still in use\n",
                         launcher.c_str());
    }
    // The res folder goes even when the launcher was already gone or stayed in use.
    DeleteIfPresent(FolderOf(launcher) + kSep + "res");
}

}  // namespace

std::string UninstallLauncherPath(const std::string& commandLine) {
    // Drops the first three characters, so "-u C:\l.exe" gives "C:\l.exe"; anything shorter gives
    // the empty path.
    return commandLine.size() > 3 ? commandLine.substr(3) : std::string();
}

bool IsRemovableLauncherPath(const std::string& launcher) {
    return IsLauncherPathInDataFolder(launcher);
}

bool DeleteLauncherFile(const std::string& launcher, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Succeeds as soon as nothing is at the path, whether this attempt removed it or something
        // else did.
        if (!SomethingAt(launcher) || TryDeleteLauncherFile(launcher)) return true;
        // At the deadline a final check decides; a timeout of 0 makes one attempt and one check.
        if (std::chrono::steady_clock::now() >= deadline) return !SomethingAt(launcher);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool DeletePathAndNotify(const std::string& path) {
    // Listeners are notified only after the deletion succeeded.
    if (!ShellDeletePath(path)) return false;
    NotifyPathRemoved(path);
    return true;
}

bool IsFolderEmpty(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto type = fs::symlink_status(FsPath(path), ec).type();
    // A missing folder counts as empty. A link is never followed, so a link to a folder is not
    // empty.
    if (type == fs::file_type::not_found) return true;
    if (ec || type != fs::file_type::directory) return false;
    fs::directory_iterator it(FsPath(path), ec);
    // A folder that cannot be listed counts as not empty, so it is kept.
    return !ec && it == fs::directory_iterator();
}

void StartUninstall() {
    CCustomMessageBox box;
    box.SetText("卸载", Format("您是否确认卸载《%s》？", LoadText(kTextGameTitle).c_str()));
    // Any answer but OK cancels the uninstall.
    if (box.DoModal() != kIdOk) return;

    if (!HaveAppDataFolder()) return;
    const std::string appData = AppDataFolder();
    CreateUserFolderPath(appData);
    const std::string cache = UpdateCacheFolder();
    if (!FolderExists(cache)) CreateFolder(cache);

    const std::string running = RunningProgramPath();
    const std::string uninstaller = TempUninstallerPath();
    // The program is not copied onto itself when it already runs as the uninstaller. A failed copy
    // is only reported, and the start is still attempted.
    if (!IsSameFile(running, uninstaller) && !CopyFileAtomically(running, uninstaller))
        std::fprintf(stderr, "qelmar: could not copy %s to %s\n", running.c_str(),
                     uninstaller.c_str());
    if (!StartProcess(uninstaller, {"-u", running}))
        std::fprintf(stderr, "qelmar: could not start %s\n", uninstaller.c_str());
}

void FinishUninstall(const std::string& commandLine) {
    // Without a known desktop folder there is no shortcut path to delete.
    if (!DesktopFolder().empty()) DeleteIfPresent(DesktopShortcutPath());
    const bool haveMenu = !ProgramsFolder().empty();
    if (haveMenu) {
        DeleteIfPresent(UninstallShortcutPath());
        DeleteIfPresent(GameShortcutPath());
        ShowSystemMenuEntry();
    }

    // The launcher is removed after its shortcuts.
    RemoveLauncherAndRes(UninstallLauncherPath(commandLine));

    if (haveMenu) {
        // The group folder is checked first, so if it sits inside the brand folder, a brand folder
        // it alone filled is empty by then and goes too.
        for (const std::string& folder : {StartMenuGroupFolder(), StartMenuBrandFolder()})
            if (SomethingAt(folder) && IsFolderEmpty(folder)) DeletePathAndNotify(folder);
    }
}

}  // namespace qelmar
