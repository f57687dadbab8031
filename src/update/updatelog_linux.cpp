#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "update/updatelog.h"

namespace qelmar {

bool LocalTimeNow(LogTime* out) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&now, &tm)) return false;
    *out = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

bool AppendExclusive(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // No sharing: a second writer at the same instant loses its line.
    const off_t end = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? ::lseek(fd, 0, SEEK_END) : -1;
    size_t done = 0;
    while (end >= 0 && done < bytes.size()) {
        ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, end + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = end >= 0 && done == bytes.size();
    // A line is there whole or not at all: on a full disk the part written goes again, so
    // the next line does not start in the middle of this one.
    if (!ok && done > 0 && ::ftruncate(fd, end) != 0)
        std::fprintf(stderr, "qelmar: %s keeps half a line: %s\n", path.c_str(),
                     std::strerror(errno));
    ::close(fd);
    return ok;
}

}  // namespace qelmar
