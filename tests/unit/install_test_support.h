// Helpers of the install and uninstall tests: the places they write, the stand-in
// launchers, trees of files, and reading a shortcut back (one reader per edition).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "install/paths.h"
#include "test_support.h"

namespace qelmar::test {

namespace fs = std::filesystem;

// A program built beside the tests.
inline std::string Bin(const std::string& name) {
    return TestBinDir() + kSep + name + QELMAR_EXE_SUFFIX;
}

inline void RemoveTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(FsPath(path), ec);
}

inline void MakeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(FsPath(path), ec);
}

inline void CopyProgram(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove(FsPath(to), ec);
    ASSERT_TRUE(fs::copy_file(FsPath(from), FsPath(to), ec)) << from << " -> " << to;
}

inline bool InSandbox() {
    const char* sandbox = std::getenv("QELMAR_TEST_SANDBOX");
    return sandbox && std::string(sandbox) == "1";
}

// Files the tests put on the desktop beside the launcher's shortcut.
inline std::string DesktopOtherFile() {
    return DesktopFolder() + kSep + "other" + kShortcutExtension;
}

// Top-level names left out when a test compares the desktop: under Wine the desktop is
// the home folder itself, which also holds the trash.
inline const std::set<std::string> kDesktopSkip = {".local", ".cache", ".config"};

// Left out when a test compares the application data folder: the trash (the uninstall
// fills it), and under Wine the Templates folder, a link to the home folder.
inline const std::set<std::string> kAppDataSkip = {"Trash", "Templates"};

// Empties every place the install step and the uninstall write: everything under "plenk",
// the launcher's shortcut on the desktop (the desktop itself stays: under Wine it is the
// home folder), the Start-menu brand folder, the update cache folder and the trash.
// Only in the test sandbox.
inline void ResetInstallPlaces() {
    ASSERT_TRUE(InSandbox()) << "run the tests through ctest";
    const std::string appData = AppDataFolder();
    ASSERT_FALSE(appData.empty());
    ASSERT_FALSE(DesktopFolder().empty());
    ASSERT_FALSE(ProgramsFolder().empty());
    RemoveTree(appData + kSep + "plenk");
    ResetDataFolder(false);
    MakeFolders(DesktopFolder());
    RemoveTree(DesktopShortcutPath());
    RemoveTree(DesktopOtherFile());
    RemoveTree(StartMenuBrandFolder());
    MakeFolders(ProgramsFolder());
    RemoveTree(UpdateCacheFolder());
    RemoveTree(appData + kSep + "Trash");
}

// Every path under `root`, relative, with '/' between names; folders end in '/'.
// Entries with a name in `skip` are left out, with everything in them.
inline std::set<std::string> Tree(const std::string& root, const std::set<std::string>& skip = {}) {
    std::set<std::string> paths;
    std::error_code ec;
    const fs::path base = FsPath(root);
    for (auto it = fs::recursive_directory_iterator(base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(base).generic_u8string();
        if (skip.count(it->path().filename().u8string())) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory() && !it->is_symlink()) rel += '/';
        paths.insert(rel);
    }
    return paths;
}

// `path` relative to `root`, with '/' between names.
inline std::string Relative(const std::string& root, const std::string& path) {
    return FsPath(path).lexically_relative(FsPath(root)).generic_u8string();
}

// What a desktop would start from a shortcut file.
struct ShortcutInfo {
    bool read = false;
    std::string target;
    std::vector<std::string> arguments;
    std::string icon;  // "" when the shortcut uses the target's own
};
ShortcutInfo ReadShortcut(const std::string& path);

// Whether the tests run under Wine, which deletes a program file while it runs.
bool UnderWine();

}  // namespace qelmar::test
