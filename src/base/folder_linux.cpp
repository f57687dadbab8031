#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/folder.h"

namespace qelmar {

struct OpenFolder::Impl {
    int fd = -1;
    ~Impl() {
        if (fd >= 0) ::close(fd);
    }
};

OpenFolder::OpenFolder() : impl_(std::make_unique<Impl>()) {}

OpenFolder::OpenFolder(const std::string& path) : OpenFolder() {
    impl_->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

OpenFolder::~OpenFolder() = default;

OpenFolder::operator bool() const { return impl_->fd >= 0; }

bool OpenFolder::List(std::vector<FolderEntry>* entries) {
    entries->clear();
    if (impl_->fd < 0) return false;
    // A listing of its own, so that the folder's handle keeps no reading position.
    const int listing = ::openat(impl_->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        EntryKind kind = EntryKind::File;
        if (::fstatat(impl_->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                kind = EntryKind::Link;
            else if (S_ISDIR(st.st_mode))
                kind = EntryKind::Folder;
        }
        entries->push_back(FolderEntry{name, kind});
    }
    ::closedir(dir);
    return true;
}

std::unique_ptr<OpenFolder> OpenFolder::OpenChild(const std::string& name) {
    if (impl_->fd < 0) return nullptr;
    // O_NOFOLLOW: a link in the entry's place is not entered.
    const int fd =
        ::openat(impl_->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::unique_ptr<OpenFolder> child(new OpenFolder());
    child->impl_->fd = fd;
    // "Read-only" is a folder its owner may not write to: it could not give up its entries.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    return child;
}

int OpenFolder::RemoveEntry(const std::string& name, bool folder) {
    if (impl_->fd < 0) return EBADF;
    // Removing a file needs no write permission on the file itself, only on its folder.
    return ::unlinkat(impl_->fd, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

}  // namespace qelmar
