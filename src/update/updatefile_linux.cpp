#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/fileutil.h"
#include "base/text.h"
#include "install/paths.h"
#include "update/fileinfo.h"
#include "update/updatefile.h"
#include "update/updatemodule.h"

extern char** environ;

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

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string name = parent + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(name.data())) return std::string();  // a new folder, mode 0700
    return name;
}

struct DownloadedLauncher::Impl {
    std::string path;
    int writer = -1;
    int reader = -1;
    std::uint64_t size = 0;

    void CloseAll() {
        if (writer >= 0) ::close(writer);
        if (reader >= 0) ::close(reader);
        writer = reader = -1;
    }
};

DownloadedLauncher::DownloadedLauncher() : impl_(std::make_unique<Impl>()) {}
DownloadedLauncher::~DownloadedLauncher() { Close(); }

bool DownloadedLauncher::Create(const std::string& path) {
    Close();
    // O_EXCL with O_NOFOLLOW: never an existing file, never through a link.
    impl_->writer =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (impl_->writer < 0) return false;
    impl_->path = path;
    return true;
}

DownloadedLauncher::operator bool() const { return impl_->writer >= 0 || impl_->reader >= 0; }

const std::string& DownloadedLauncher::Path() const { return impl_->path; }

bool DownloadedLauncher::Write(const char* data, std::size_t size, std::string* error) {
    while (size > 0) {
        ssize_t n = ::write(impl_->writer, data, size);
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

bool DownloadedLauncher::Seal() {
    if (impl_->writer < 0) return impl_->reader >= 0;
    // A program cannot be started while a descriptor writes to it: the file is opened
    // again for reading and must be the very file written (same device and inode) before
    // the writer is closed.
    struct stat written {
    }, opened{};
    const int reader = ::open(impl_->path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool same = reader >= 0 && ::fstat(impl_->writer, &written) == 0 &&
                      ::fstat(reader, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      written.st_dev == opened.st_dev && written.st_ino == opened.st_ino;
    ::close(impl_->writer);
    impl_->writer = -1;
    if (!same) {
        if (reader >= 0) ::close(reader);
        return false;
    }
    impl_->reader = reader;
    impl_->size = static_cast<std::uint64_t>(opened.st_size);
    return true;
}

std::uint64_t DownloadedLauncher::Size() const { return impl_->size; }

long long DownloadedLauncher::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    if (impl_->reader < 0) return -1;
    for (;;) {
        const ssize_t n = ::pread(impl_->reader, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::string DownloadedLauncher::VersionText() { return ElfFileVersionText(*this); }

bool DownloadedLauncher::Start(const std::vector<std::string>& words) {
    const int fd = impl_->reader;
    if (fd < 0) return false;
    std::vector<char*> argv;
    argv.push_back(impl_->path.data());
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // A script's interpreter opens the script by its descriptor's name (/dev/fd/N), so for a
    // script the descriptor must stay open across the start; a program needs no such thing.
    char head[2] = {};
    const bool script = ReadAt(0, head, 2) == 2 && head[0] == '#' && head[1] == '!';
    // The child says through this pipe why it could not start the file; a pipe that just
    // closes means it runs.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {  // only async-signal-safe calls from here on
        ::close(report[0]);
        if (script) ::fcntl(fd, F_SETFD, 0);
        ::fexecve(fd, argv.data(), environ);
        const int error = errno;
        ssize_t ignored = ::write(report[1], &error, sizeof(error));
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof(error));
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == 0) return true;
    ::waitpid(pid, nullptr, 0);
    return false;
}

void DownloadedLauncher::Discard() {
    Close();
    if (!impl_->path.empty()) ::unlink(impl_->path.c_str());
}

void DownloadedLauncher::Close() { impl_->CloseAll(); }

std::unique_ptr<ByteReader> OpenRunningImage() {
    // The kernel's name of the running image: a file put at the program's path since it
    // started is not it.
    auto image = std::make_unique<RegularFile>("/proc/self/exe");
    if (!*image) return nullptr;
    return image;
}

unsigned long CopyToNewFile(ByteReader& from, const std::string& to) {
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (out < 0) return WindowsCode(errno, to);
    int error = 0;
    std::vector<char> buf(256 * 1024);
    for (std::uint64_t at = 0;;) {
        const long long n = from.ReadAt(at, buf.data(), buf.size());
        if (n < 0) {
            error = EIO;
            break;
        }
        if (n == 0) break;
        at += static_cast<std::uint64_t>(n);
        for (long long done = 0; done < n;) {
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

// Replies are taken as UTF-8; a byte that is not becomes U+FFFD.
std::string ReplyBytesToText(const std::string& bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

}  // namespace qelmar
