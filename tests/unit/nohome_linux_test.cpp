#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "install/install.h"
#include "update/updatedriver.h"

namespace qelmar {
namespace {

// Without HOME and XDG_DATA_HOME there is no application-data folder: the install step and
// the update are skipped, said once on stderr, and nothing is made at the root of the file
// system (where the paths would otherwise start). Run in a child, whose environment it is.
TEST(NoHomeLinux, NothingIsInstalledOrUpdatedAtTheRoot) {
    const char* rootPaths[] = {"/cache", "/plenk"};
    for (const char* p : rootPaths)
        if (std::filesystem::exists(p)) GTEST_SKIP() << p << " exists on this machine";

    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        setenv("QELMAR_API_URL", "http://127.0.0.1:1", 1);  // nothing listens there
        InstallLauncher();
        RunUpdate();
        _exit(0);
    }
    close(err[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, n);
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    for (const char* p : rootPaths) {
        EXPECT_FALSE(std::filesystem::exists(p)) << p;
        std::error_code ec;
        std::filesystem::remove_all(p, ec);  // what a fault made
    }
    const std::string line = "no application data folder";
    const auto first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace qelmar
