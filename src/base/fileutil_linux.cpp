#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/fileutil.h"

namespace qelmar {

struct RegularFile::Impl {
    int fd = -1;
    std::uint64_t size = 0;
};

RegularFile::RegularFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    // A FIFO or a device is never opened at all (opening one can block or have effects);
    // the second look catches a file swapped for one between the two.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    impl_->fd = fd;
    impl_->size = static_cast<std::uint64_t>(st.st_size);
}

RegularFile::~RegularFile() {
    if (impl_->fd >= 0) ::close(impl_->fd);
}

RegularFile::operator bool() const { return impl_->fd >= 0; }

std::uint64_t RegularFile::Size() const { return impl_->size; }

long long RegularFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    if (impl_->fd < 0) return -1;
    for (;;) {
        const ssize_t n = ::pread(impl_->fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

namespace {

// The path made absolute and resolved as far as it exists, without a trailing separator.
std::string ResolvedText(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path absolute = fs::absolute(FsPath(path), ec);
    if (ec) return std::string();
    std::string text = fs::weakly_canonical(absolute, ec).lexically_normal().u8string();
    if (ec) return std::string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {
    }, sb{};
    const bool folderA = ::stat(a.c_str(), &sa) == 0 && S_ISDIR(sa.st_mode);
    const bool folderB = ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
    if (folderA || folderB)
        return folderA && folderB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (::access(a.c_str(), F_OK) == 0 || ::access(b.c_str(), F_OK) == 0) return false;
    const std::string resolved = ResolvedText(a);
    return !resolved.empty() && resolved == ResolvedText(b);
}

bool MayReplaceFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    // Without any write bit the file is read-only even for the superuser, who may write
    // anything: the file's owner made it so on purpose.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::access(path.c_str(), W_OK) == 0;
}

bool WriteNewFileLike(const std::string& tmp, const std::string& bytes, const std::string& target) {
    struct stat st {};
    const bool haveTarget = ::stat(target.c_str(), &st) == 0;
    // A new file gets the usual permissions (the umask applies); a replacement gets the
    // old file's, and is never readable by more people than that while it is written.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          haveTarget ? 0600 : 0666);
    if (fd < 0) return false;
    bool ok = !haveTarget || ::fchmod(fd, st.st_mode & 07777) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool RenameOver(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // Make the rename itself durable.
    std::string dir =
        to.substr(0, to.find_last_of('/') == std::string::npos ? 0 : to.find_last_of('/'));
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

bool FlushFileToDisk(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace qelmar
