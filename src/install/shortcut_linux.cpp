#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/fileutil.h"
#include "install/install.h"
#include "install/paths.h"
#include "install/shortcut.h"

namespace qelmar {

namespace {

bool IsUtf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Writes the entry beside its place, executable, flushed, then renamed over it.
bool WriteExecutableAtomically(const std::string& path, const std::string& text) {
    const std::string tmp = TempSiblingPath(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0755) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || !RenameOver(tmp, path)) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

// Desktops that show launchers on the desktop (GNOME's) run them only when the file is
// marked trusted in the desktop's metadata store. The store lives behind the session
// bus; without one there is no such desktop to please, and nothing is tried.
void MarkTrusted(const std::string& path) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return;
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    if (!g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE,
                                     nullptr, &error)) {
        g_error_free(error);
    }
    g_object_unref(file);
}

// The desktop-file id of the system-wide launcher's menu entry (the Debian package's).
const char kSystemEntryName[] = "qelmar.desktop";
constexpr std::size_t kEntryMaxBytes = 64 * 1024;

// The folders whose applications/ subfolders hold the system's menu entries, in the
// order the menu looks in them ($XDG_DATA_DIRS, by default /usr/local/share and
// /usr/share); only absolute ones count.
std::vector<std::string> SystemDataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = value && *value ? value : "/usr/local/share/:/usr/share/";
    std::vector<std::string> folders;
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t stop = dirs.find(':', at);
        if (stop == std::string::npos) stop = dirs.size();
        std::string folder = dirs.substr(at, stop - at);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
        at = stop + 1;
    }
    return folders;
}

// The system entry the menu shows under the launcher's id: the first one found.
std::optional<std::string> SystemEntryText(const std::string& userMenu) {
    for (const std::string& folder : SystemDataFolders()) {
        const std::string menu = folder + "/applications";
        if (IsSameFile(menu, userMenu)) continue;  // the user's own, named among the system's
        const std::string path = menu + "/" + kSystemEntryName;
        if (!PathExists(path)) continue;
        // The first one found is the one shown, readable or not.
        return ReadFileBytes(path, kEntryMaxBytes);
    }
    return std::nullopt;
}

bool IsOwnHidingCopy(const std::string& path) {
    const std::optional<std::string> text = ReadFileBytes(path, kEntryMaxBytes);
    return text && desktopentry::IsHidingCopy(*text);
}

}  // namespace

void HideSystemMenuEntry() {
    const std::string menu = ProgramsFolder();
    if (menu.empty()) return;
    const std::string mine = menu + "/" + kSystemEntryName;
    const bool present = PathExists(mine);
    // Anything there that is not the launcher's own copy is the player's.
    if (present && !IsOwnHidingCopy(mine)) return;
    const std::optional<std::string> system = SystemEntryText(menu);
    const std::optional<std::string> copy =
        system ? desktopentry::HidingCopy(*system) : std::nullopt;
    if (!copy) {
        // No system entry to hide (the package is gone, or hides it itself): no copy.
        if (present) RemoveFile(mine);
        return;
    }
    if (present && ReadFileBytes(mine, kEntryMaxBytes) == copy) return;
    if (!WriteFileAtomically(mine, *copy))
        std::fprintf(stderr, "qelmar: menu entry %s not written: %s\n", mine.c_str(),
                     std::strerror(errno));
}

void ShowSystemMenuEntry() {
    const std::string menu = ProgramsFolder();
    if (menu.empty()) return;
    const std::string mine = menu + "/" + kSystemEntryName;
    if (PathExists(mine) && IsOwnHidingCopy(mine)) RemoveFile(mine);
}

bool CreateShortcut(const std::string& target, const std::string& arguments,
                    const std::string& folder, const std::string& linkName, bool withIcon) {
    const std::string path = folder + "/" + linkName;
    const std::string name = desktopentry::NameOfLink(linkName);
    const std::string icon = withIcon ? ShortcutIconPath(target) : std::string();
    // A desktop entry is UTF-8 text; a path that is not cannot be written into one.
    if (!IsUtf8(target) || !IsUtf8(arguments) || !IsUtf8(name)) {
        std::fprintf(stderr, "qelmar: shortcut %s not written: the path is not UTF-8\n",
                     path.c_str());
        return false;
    }
    const std::string text = desktopentry::Text(name, target, SplitArguments(arguments), icon);
    if (!WriteExecutableAtomically(path, text)) {
        std::fprintf(stderr, "qelmar: shortcut %s not written: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    MarkTrusted(path);
    return true;
}

}  // namespace qelmar
