#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fileutil.h"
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

}  // namespace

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
