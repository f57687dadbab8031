#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/process.h"
#include "update/fileinfo.h"
#include "update/handover.h"
#include "update/updatedriver.h"
#include "update/updatefile.h"
#include "update/updatelog.h"
#include "update_test_support.h"

#ifdef _WIN32
#include <windows.h>
#include "base/winstr.h"
#endif

namespace qelmar {
namespace {

using test::kSep;

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Files the copy writes beside its target before renaming them over it.
size_t LeftoverCopies() {
    size_t count = 0;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(FsPath(DataFolderPath()), ec))
        count += e.path().filename().u8string().find(".tmp-") != std::string::npos ? 1 : 0;
    return count;
}

TEST(HandOver, TargetMustBeInsideTheDataFolder) {
    const std::string data = DataFolderPath();
    const bool windows = kPathSeparator == '\\';
    const struct {
        std::string target;
        bool accepted;
    } cases[] = {
        {data + kSep + "qelmar.exe", true},
        {data + kSep + "my qelmar.exe", true},
        {data + kSep + "missing" + kSep + "qelmar.exe", true},
        {data, false},
        {data + kSep, false},
        {data + "x" + kSep + "qelmar.exe", false},  // a sibling folder with a longer name
        {data + kSep + ".." + kSep + "qelmar.exe", false},
        {data + kSep + "res" + kSep + ".." + kSep + ".." + kSep + "qelmar.exe", false},
        {data + kSep + "." + kSep + "qelmar.exe", false},
        {data + kSep + kSep + "qelmar.exe", false},
        {FolderOf(data) + kSep + "qelmar.exe", false},
        {"", false},
        {kSep + "qelmar.exe", false},
        // Windows alone: the other separator, streams, the dots Windows drops, and case.
        {data + "\\a/../../qelmar.exe", false},
        {data + kSep + "qelmar.exe:stream", !windows},
        {data + kSep + "qelmar.exe...", !windows},
        {data + kSep + "..." + kSep + "qelmar.exe", !windows},
        {UpperAscii(data) + kSep + "qelmar.exe", windows || UpperAscii(data) == data},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHandOverTarget(c.target), c.accepted) << c.target;
}

TEST(HandOver, CopyReplacesTheTargetWhole) {
    test::ResetDataFolder(true);
    const std::string source = ResFolderPath() + kSep + "new launcher";
    const std::string bytes = test::Body(3000000);
    test::WriteBytes(source, bytes);
    const struct {
        const char* name;
        std::string target;
        std::string before;  // "" = no file
        unsigned long code;
    } cases[] = {
        {"over an older launcher", DataFolderPath() + kSep + "qelmar.exe", "old launcher", 0},
        {"where there was none", DataFolderPath() + kSep + "fresh.exe", "", 0},
        {"into a missing folder", DataFolderPath() + kSep + "missing" + kSep + "qelmar.exe", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.empty()) test::WriteBytes(c.target, c.before);
        EXPECT_EQ(CopySelfOver(source, c.target, 0), c.code);
        EXPECT_TRUE(test::ReadBytes(c.target) == (c.code == 0 ? bytes : "<missing>"));
        EXPECT_EQ(LeftoverCopies(), 0u);
    }
}

#ifdef _WIN32
// The launcher that started the hand-over may still hold the installed file a moment.
TEST(HandOver, CopyWaitsWhileTheTargetIsInUse) {
    test::ResetDataFolder(true);
    const std::string source = ResFolderPath() + kSep + "new launcher";
    const std::string target = DataFolderPath() + kSep + "qelmar.exe";
    test::WriteBytes(source, "new");
    test::WriteBytes(target, "old");
    auto hold = [&target] {
        return UniqueHandle(CreateFileW(Widen(target).c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    };
    {
        UniqueHandle held = hold();
        ASSERT_TRUE(held);
        unsigned long code = CopySelfOver(source, target, 0);
        EXPECT_TRUE(IsFileInUseError(code)) << code;
    }
    EXPECT_EQ(test::ReadBytes(target), "old");
    UniqueHandle held = hold();
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        held.reset();
    });
    EXPECT_EQ(CopySelfOver(source, target, 10000), 0u);
    release.join();
    EXPECT_EQ(test::ReadBytes(target), "new");
}
#endif

// The "-d" stage's ways of returning; its success ends the process and is tested with
// real processes (tests/e2e).
TEST(HandOver, RefusalsAndFailuresAreLoggedAndReturn) {
    const std::string data = DataFolderPath();
    const std::string outside = FolderOf(data) + kSep + "qelmar.exe";
    const std::string missing = data + kSep + "missing" + kSep + "qelmar.exe";
    const struct {
        const char* name;
        std::string line;
        std::vector<std::string> lines;
    } cases[] = {
        {"just -d", "-d", {}},
        {"a target outside the data folder",
         "-d " + outside,
         {"Update failure.Target not in data folder:" + outside, "====================="}},
        {"a target in a missing folder",
         "-d " + missing,
         {"Update failure.Error Code:3", "====================="}},
        {"a letter where the blank belongs",
         "-dX" + missing,
         {"Update failure.Error Code:3", "====================="}},
        {"the target is everything after the third character",
         "-d  " + missing,
         {"Update failure.Target not in data folder: " + missing, "====================="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        test::WriteBytes(outside, "not ours");
        FinishUpdateHandOver(c.line);
        EXPECT_EQ(test::LogMessages(), c.lines) << test::Lines(test::LogMessages());
        EXPECT_EQ(test::ReadBytes(outside), "not ours");
        EXPECT_FALSE(PathExists(missing));
        RemoveFile(outside);
    }
}

// A temporary launcher that cannot be started leaves the current launcher running, and
// the log says so. Had the start worked, StartTempLauncher would have ended its process with
// code 0; it runs in a child process here, so that such an end is a failure of this test
// and not a silent end of the whole test program.
TEST(HandOver, FailedStartOfTheTemporaryLauncherReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kReturned = 23;  // the child's code when StartTempLauncher came back
    const struct {
        const char* name;
        const char* content;  // nullptr: no file
    } cases[] = {{"no file", nullptr}, {"not a program", "just some text\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        const std::string temp = ResFolderPath() + kSep + "zrsomutmp.exe";
        if (c.content) test::WriteBytes(temp, c.content);
        EXPECT_EXIT(
            {
                StartTempLauncher(temp, InstalledLauncherPath());
                std::_Exit(kReturned);
            },
            ::testing::ExitedWithCode(kReturned), "");
        EXPECT_EQ(
            test::LogMessages(),
            std::vector<std::string>{"ERROR!Start temp launcher failed,login goes on:" + temp});
    }
}

TEST(UpdateDriver, RunLogsTheCheckAndStartsAFreshLargeLog) {
    const std::string server = test::ServerUrl();
    test::SetEnvVar("QELMAR_API_URL", server);
    test::SetServerConfig(R"({"body": "-1"})");
    const std::string address =
        server + "/clientversion.php?g=somu&v=" + GetFileVersionText(RunningProgramPath());
    const std::vector<std::string> current = {address, "Http QueryInfoStatusCode:200",
                                              "Server response check version msg:-1",
                                              "Finish Update.", "====================="};
    for (std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{11} << 20}) {
        SCOPED_TRACE(size);
        test::ResetDataFolder(true);
        if (size) {
            test::WriteBytes(UpdateLogPath(), "");
            std::filesystem::resize_file(FsPath(UpdateLogPath()), size);
        }
        RunUpdate();
        EXPECT_EQ(test::LogMessages(), current) << test::Lines(test::LogMessages());
    }
    test::UnsetEnvVar("QELMAR_API_URL");
}

}  // namespace
}  // namespace qelmar
