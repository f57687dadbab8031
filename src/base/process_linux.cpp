#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <iterator>

#include "base/process.h"
#include "base/text.h"

extern char** environ;

namespace qelmar {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessIsRunning(unsigned long pid) {
    if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string RunningProgramPath() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    // Once the program file has been replaced (an update, a newer install), the kernel
    // names the old file "<path> (deleted)"; the launcher still means the path itself.
    const std::string deleted = " (deleted)";
    struct stat st;
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0 &&
        ::stat(path.c_str(), &st) != 0)
        path.resize(path.size() - deleted.size());
    return path;
}

bool StartProcess(const std::string& program, const std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

bool StartProcessWithOwnArguments(const std::string& program) {
    // The kernel keeps the arguments the process was started with, each ended by a NUL.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    if (!in) return false;
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words = SplitAt(all, '\0');
    if (words.empty()) return false;  // not even the program's own name
    words.erase(words.begin());
    return StartProcess(program, words);
}

}  // namespace qelmar
