#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "install/paths.h"
#include "test_support.h"

namespace qelmar {
namespace {

// A launcher whose file is replaced while it runs (an update, a newer install) still
// names its own path, not "<path> (deleted)".
TEST(ProcessLinux, RunningPathSurvivesReplacingTheFile) {
    test::ResetDataFolder(true);
    const std::string program = ResFolderPath() + "/my launcher";
    const std::string fixture = test::TestBinDir() + "/fixture_selfpath";
    std::filesystem::copy_file(fixture, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    // Start it, replace its file while it waits for input, then let it answer.
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char buf[4096];
    std::string out;
    while (out.find('\n') == std::string::npos) {  // running the old file now
        ssize_t n = read(fromChild[0], buf, sizeof(buf));
        ASSERT_GT(n, 0);
        out.append(buf, static_cast<size_t>(n));
    }
    ASSERT_EQ(out, "ready\n");
    out.clear();
    const std::string replacement = program + ".new";
    std::filesystem::copy_file(fixture, replacement);
    std::filesystem::rename(replacement, program);
    ASSERT_EQ(write(toChild[1], "go\n", 3), 3);
    close(toChild[1]);
    for (ssize_t n; (n = read(fromChild[0], buf, sizeof(buf))) > 0;) out.append(buf, n);
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(out, program + "\n");
}

}  // namespace
}  // namespace qelmar
