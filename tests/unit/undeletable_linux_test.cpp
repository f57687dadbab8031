/*
 * Makes a file undeletable on Linux by setting the filesystem's immutable flag through a
 * descriptor opened on it. The destructor clears the flag again, so the test's data folder can be
 * removed afterwards; a delete in between fails with EPERM.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "undeletable.h"

namespace qelmar::test {

// The immutable flag: even the superuser cannot unlink the file (EPERM).
struct UndeletableFile::Impl {
    std::string path;
};

namespace {
bool SetImmutable(const std::string& path, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
}  // namespace

UndeletableFile::UndeletableFile(const std::string& path) : impl_(new Impl{path}) {
    ok_ = SetImmutable(path, true);
    error_ = EPERM;
}

UndeletableFile::~UndeletableFile() {
    // The flag is cleared only when this object managed to set it.
    if (ok_) SetImmutable(impl_->path, false);
}

}  // namespace qelmar::test
