// The hand-over ("-d") and the uninstall's second stage ("-u") as processes of their own
// (fixture_stage runs the launcher's real stages), in environments of the test's choosing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/process.h"
#include "install/paths.h"
#include "install_test_support.h"
#include "test_support.h"

namespace qelmar {
namespace {

namespace fs = std::filesystem;

// The update log's messages (UTF-16 lines after the time stamp and the module tag).
std::vector<std::string> LogMessagesAt(const std::string& path) {
    const std::string bytes = ReadFileBytes(path).value_or("");
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i]);  // ASCII here
    std::vector<std::string> messages;
    const std::string tag = "\tUpdateModule\t";
    for (size_t at = text.find(tag); at != std::string::npos;) {
        const size_t end = text.find("\r\n", at);
        messages.push_back(text.substr(at + tag.size(), end - at - tag.size()));
        at = text.find(tag, end);
    }
    return messages;
}

// A player's home that names the data folder another way than the kernel does: the first
// uninstall stage passes the kernel's path of the launcher (its running program), and the
// hand-over may be given it too. The stages must still know it for the data folder's own.
TEST(StagesLinux, HomesNamedAnotherWayStillUpdateAndUninstall) {
    ASSERT_TRUE(test::InSandbox());
    const std::string root = test::TestBinDir() + "/stage-homes";
    const std::string real = root + "/real home";
    const std::string link = root + "/link home";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::string>>> env;
        std::string data;  // the data folder as the kernel names it
    } homes[] = {
        {"a home reached through a link",
         {{"HOME", link}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}},
         real + "/.local/share/plenk/somu"},
        {"XDG_DATA_HOME ending in a separator",
         {{"HOME", real}, {"XDG_DATA_HOME", real + "/data/"}, {"XDG_CONFIG_HOME", std::nullopt}},
         real + "/data/plenk/somu"},
        {"XDG_DATA_HOME through a link, with separators doubled at its end",
         {{"HOME", real}, {"XDG_DATA_HOME", link + "/data//"}, {"XDG_CONFIG_HOME", std::nullopt}},
         real + "/data/plenk/somu"},
    };
    const std::string stage = test::Bin("fixture_stage");
    const std::string launcherBytes = test::ReadBytes(stage);
    for (const auto& home : homes) {
        for (const char* mode : {"-d", "-u"}) {
            SCOPED_TRACE(std::string(home.name) + ", " + mode);
            test::RemoveTree(root);
            test::MakeFolders(home.data + "/res");
            ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
            test::WriteBytes(home.data + "/res/keep.txt", "res");
            const std::string launcher = home.data + "/qelmar";
            if (std::string(mode) == "-d")
                test::WriteBytes(launcher, "the old launcher");
            else
                test::CopyProgram(stage, launcher);
            // The other stage's program: the temporary launcher, or the temporary uninstaller.
            const std::string temp = root + "/cache/zrsomutmp";
            test::MakeFolders(root + "/cache");
            test::CopyProgram(stage, temp);
            const std::string record = root + "/record";

            {
                auto env = home.env;
                env.emplace_back("QELMAR_TEST_RECORD", record);
                test::ScopedEnv scoped(env);
                ASSERT_TRUE(StartProcess(temp, {mode, launcher}));
            }
            ASSERT_TRUE(test::WaitForFile(record));
            const std::string said = test::ReadBytes(record);
            if (std::string(mode) == "-d") {
                // Replaced by the new launcher, which was then started.
                EXPECT_EQ(said, "started\n");
                EXPECT_TRUE(test::ReadBytes(launcher) == launcherBytes);
                const std::vector<std::string> lines = LogMessagesAt(home.data + "/res/update.log");
                EXPECT_EQ(lines.size(), 3u);
                if (lines.size() == 3u) {
                    EXPECT_EQ(lines[1], "Update success.Current Version:" QELMAR_TEST_FILE_VERSION);
                }
            } else {
                EXPECT_EQ(said, "returned\n");
                EXPECT_FALSE(fs::exists(launcher));
                EXPECT_FALSE(fs::exists(home.data + "/res"));
                EXPECT_TRUE(fs::is_directory(home.data));
            }
        }
    }
    test::RemoveTree(root);
}

// The "-d" stage installs the program that runs, not whatever sits at its path when it
// copies: the running image. Its file is swapped while it waits to copy.
TEST(StagesLinux, TheRunningImageIsWhatGetsInstalled) {
    test::ResetDataFolder(true);
    const std::string stage = test::Bin("fixture_stage");
    const std::string cache = UpdateCacheFolder() + "/zrsomutmp-test";
    const std::string temp = cache + "/zrsomutmp.exe";
    test::RemoveTree(cache);
    test::MakeFolders(cache);
    test::CopyProgram(stage, temp);
    const std::string installed = DataFolderPath() + "/qelmar";
    test::WriteBytes(installed, "the old launcher");
    const std::string record = ResFolderPath() + "/record";
    const std::string release = ResFolderPath() + "/release";
    {
        test::ScopedEnv env({{"QELMAR_TEST_RECORD", record}, {"QELMAR_TEST_HOLD", release}});
        ASSERT_TRUE(StartProcess(temp, {"-d", installed}));
    }
    ASSERT_TRUE(test::WaitForFile(record + ".ready"));
    // Another program takes its path (a script that would say so if it were run).
    test::WriteBytes(temp + ".new", "#!/bin/sh\necho swapped > \"$QELMAR_TEST_RECORD\"\n");
    fs::permissions(temp + ".new", fs::perms::owner_all);
    fs::rename(temp + ".new", temp);
    test::WriteBytes(release, "");

    ASSERT_TRUE(test::WaitForFile(record));
    EXPECT_EQ(test::ReadBytes(record), "started\n");
    EXPECT_TRUE(test::ReadBytes(installed) == test::ReadBytes(stage));
    test::RemoveTree(cache);
}

}  // namespace
}  // namespace qelmar
