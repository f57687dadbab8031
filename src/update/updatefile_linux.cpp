#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/fileutil.h"
#include "base/text.h"
#include "install/paths.h"
#include "update/updatefile.h"
#include "update/updatemodule.h"

namespace qelmar {

namespace {

// errno -> the Windows system code that names the same failure.
unsigned long WindowsCode(int error, const std::string& path) {
    switch (error) {
        case 0:
            return 0;
        case ENOENT: {
            std::string folder = FolderOf(path);
            return folder.empty() || FolderExists(folder) ? 2 : 3;  // file / path not found
        }
        case ENOTDIR:
            return 3;
        case EACCES:
        case EPERM:
        case EISDIR:
            return 5;  // access denied
        case ETXTBSY:
        case EBUSY:
            return 32;  // sharing violation
        case EEXIST:
            return 80;  // file exists
        case ENOSPC:
            return 112;  // disk full
        case EROFS:
            return 19;  // write protected
        case ENAMETOOLONG:
            return 206;
        default:
            return 1117;  // I/O device error
    }
}

}  // namespace

long long OpenedFileLength(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    long long size = ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    ::close(fd);
    return size;
}

struct AppendFile::Impl {
    int fd = -1;
};

AppendFile::AppendFile() : impl_(std::make_unique<Impl>()) {}
AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
    Close();
    impl_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return impl_->fd >= 0;
}

bool AppendFile::Write(const char* data, std::size_t size, std::string* error) {
    while (size > 0) {
        ssize_t n = ::write(impl_->fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void AppendFile::Close() {
    if (impl_->fd >= 0) ::close(impl_->fd);
    impl_->fd = -1;
}

unsigned long CopyToNewFile(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return WindowsCode(errno, from);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return WindowsCode(e, to);
    }
    int error = 0;
    std::vector<char> buf(256 * 1024);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : EIO;
                break;
            }
            done += w;
        }
        if (error) break;
    }
    if (!error && ::fsync(out) != 0) error = errno;
    ::close(in);
    if (::close(out) != 0 && !error) error = errno;
    if (error) {
        ::unlink(to.c_str());
        return WindowsCode(error, to);
    }
    return 0;
}

unsigned long ReplaceByRename(const std::string& from, const std::string& to) {
    if (RenameOver(from, to)) return 0;
    return WindowsCode(errno, to);
}

bool IsFileInUseError(unsigned long code) { return code == 32; }

void MakeExecutable(const std::string& path) { ::chmod(path.c_str(), 0755); }

// Replies are taken as UTF-8; a byte that is not becomes U+FFFD.
std::string ReplyBytesToText(const std::string& bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

}  // namespace qelmar
