/*
 * Linux look-ups of the per-user folders from HOME and the XDG variables, with the usual fallbacks
 * under HOME.
 */
#include <cstdlib>
#include <fstream>

#include "install/paths.h"

namespace qelmar {

const char kPathSeparator = '/';
const char kShortcutExtension[] = ".desktop";

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable reads as empty.
    return v ? v : "";
}

std::string Home() { return Env("HOME"); }

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
    std::string value = Env(variable);
    // A relative or empty value is ignored, as the XDG base-folder rules require; without HOME the
    // result is empty.
    if (!value.empty() && value[0] == '/') return value;
    std::string home = Home();
    return home.empty() ? std::string() : home + fallback;
}

}  // namespace

std::string AppDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string ProgramsFolder() {
    std::string data = AppDataFolder();
    return data.empty() ? data : data + "/applications";
}

// The desktop as xdg-user-dirs records it in user-dirs.dirs; $HOME/Desktop otherwise.
std::string DesktopFolder() {
    std::string home = Home();
    std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=";
        // Only a line starting exactly with the key counts; comments and other keys are skipped.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded; a value that is still not absolute is passed over and
        // the search goes on.
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return home.empty() ? std::string() : home + "/Desktop";
}

}  // namespace qelmar
