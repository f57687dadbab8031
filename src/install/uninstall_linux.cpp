#include <dirent.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/fileutil.h"
#include "install/uninstall.h"

namespace qelmar {

namespace {

// Whether any process (other than this one) runs the program file with this identity.
// Processes of other users cannot be looked at and do not count.
bool RunByAProcess(dev_t device, ino_t inode) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    const std::string self = std::to_string(::getpid());
    bool found = false;
    while (dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (*name < '0' || *name > '9' || self == name) continue;
        struct stat st {};
        const std::string exe = std::string("/proc/") + name + "/exe";
        if (::stat(exe.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

}  // namespace

bool TryDeleteLauncherFile(const std::string& launcher) {
    struct stat st {};
    if (::stat(launcher.c_str(), &st) == 0 && RunByAProcess(st.st_dev, st.st_ino)) return false;
    return ::unlink(launcher.c_str()) == 0 || errno == ENOENT;
}

// To the user's trash; where the volume has none (GLib then fails, with one of several
// errors), the item is deleted outright, as the recycle bin does on such a volume.
bool ShellDeletePath(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(file);
    if (trashed) return true;

    std::error_code ec;
    if (std::filesystem::symlink_status(FsPath(path), ec).type() ==
        std::filesystem::file_type::not_found)
        return false;
    std::filesystem::remove_all(FsPath(path), ec);
    return !ec;
}

// Desktops watch their menu and desktop folders themselves (inotify) and see a removal
// at once; the desktop-file database only caches MIME types, which these entries do not
// declare. So there is nobody to tell.
void NotifyPathRemoved(const std::string&) {}

}  // namespace qelmar
