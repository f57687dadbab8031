#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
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
#else
#include <unistd.h>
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

// Under Wine, the same folder by the Z: drive, which names the Unix file system: another
// name for the data folder, as a link would be. "" elsewhere.
std::string DataFolderByAnotherName() {
#ifdef _WIN32
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return std::string();
    char* name = unixName(Widen(DataFolderPath()).c_str());
    if (!name) return std::string();
    std::string path = "Z:" + std::string(name);
    HeapFree(GetProcessHeap(), 0, name);
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
#else
    return std::string();
#endif
}

TEST(HandOver, TargetMustBeALauncherOfTheDataFolder) {
    test::ResetDataFolder(true);
    const std::string data = DataFolderPath();
    const bool windows = kPathSeparator == '\\';
    const std::string outside = AppDataFolder() + kSep + "outside";
    CreateFolder(outside);
#ifndef _WIN32  // Wine makes no links of its own
    ASSERT_EQ(::symlink(outside.c_str(), (data + "/linkout").c_str()), 0);
    ASSERT_EQ(::symlink(data.c_str(), (data + "/res/linkback").c_str()), 0);
#endif
    const std::string alias = DataFolderByAnotherName();
    const struct {
        std::string target;
        bool accepted;
    } cases[] = {
        {data + kSep + "qelmar.exe", true},
        {data + kSep + "my qelmar.exe", true},
        // The data folder as the file system sees it, however the text names it.
        {data + kSep + kSep + "qelmar.exe", true},
        {data + kSep + "res" + kSep + ".." + kSep + "qelmar.exe", true},
        {data + kSep + "." + kSep + "qelmar.exe", true},
        {UpperAscii(data) + kSep + "qelmar.exe", windows || UpperAscii(data) == data},
        // Anywhere else: below it, above it, beside it, or just looking like it.
        {data + kSep + "res" + kSep + "qelmar.exe", false},
        {data + kSep + "missing" + kSep + "qelmar.exe", false},
        {data, false},
        {data + kSep, false},
        {data + kSep + ".", false},
        {data + kSep + "..", false},
        {data + "x" + kSep + "qelmar.exe", false},  // a sibling folder with a longer name
        {data + kSep + ".." + kSep + "qelmar.exe", false},
        {data + kSep + "res" + kSep + ".." + kSep + ".." + kSep + "qelmar.exe", false},
        {FolderOf(data) + kSep + "qelmar.exe", false},
        {outside + kSep + "qelmar.exe", false},
        {"", false},
        {kSep + "qelmar.exe", false},
        {"qelmar.exe", false},
        {data + kSep + "qelmar.exe:stream", false},
        // Windows alone: the other separator, and the dots and blanks Windows drops.
        {data + "\\a/../../qelmar.exe", false},
        {data + kSep + "qelmar.exe...", !windows},
        {data + kSep + "qelmar.exe ", !windows},
#ifndef _WIN32
        // A link that points out is not the data folder; one that points back in is.
        {data + "/linkout/qelmar.exe", false},
        {data + "/res/linkback/qelmar.exe", true},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(IsHandOverTarget(c.target), c.accepted) << c.target;
    if (!alias.empty()) {
        EXPECT_TRUE(IsHandOverTarget(alias + kSep + "qelmar.exe")) << alias;
        EXPECT_FALSE(IsHandOverTarget(alias + kSep + "res" + kSep + "qelmar.exe")) << alias;
    }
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
        RegularFile self(source);
        EXPECT_EQ(CopySelfOver(self, c.target, 0), c.code);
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
    RegularFile self(source);
    {
        UniqueHandle held = hold();
        ASSERT_TRUE(held);
        unsigned long code = CopySelfOver(self, target, 0);
        EXPECT_TRUE(IsFileInUseError(code)) << code;
    }
    EXPECT_EQ(test::ReadBytes(target), "old");
    UniqueHandle held = hold();
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        held.reset();
    });
    EXPECT_EQ(CopySelfOver(self, target, 10000), 0u);
    release.join();
    EXPECT_EQ(test::ReadBytes(target), "new");
}
#endif

// The "-d" stage's ways of returning; its success ends the process and is tested with
// real processes (tests/e2e, tests/unit/stages_linux_test.cpp). Each runs in a child
// process, so that a stage that wrongly goes through (and ends its process with code 0) is
// a failure, not a silent end of the test program; the copy of this program such a stage
// would start finds no test to run.
TEST(HandOver, RefusalsAndFailuresAreLoggedAndReturn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kReturned = 23;
    const std::string data = DataFolderPath();
    const std::string outside = FolderOf(data) + kSep + "qelmar.exe";
    const std::string missing = data + kSep + "missing" + kSep + "qelmar.exe";
    // A name longer than any file system takes (255 characters at most). The system's code
    // for it goes into the log: 206 (name too long) on Linux; Windows has several answers
    // for it (Wine's is 2, not found), so there only some code is asked for.
    const std::string tooLong = data + kSep + std::string(300, 'q') + ".exe";
    const std::string someCode = "Update failure.Error Code:<some code>";
    const std::string refused = "Update failure.Target not in data folder:";
    const std::string rule = "=====================";
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {"just -d", "-d", {}},
        {"a target outside the data folder", "-d " + outside, {refused + outside, rule}},
        {"a target in a folder below it", "-d " + missing, {refused + missing, rule}},
        {"a letter where the blank belongs", "-dX" + missing, {refused + missing, rule}},
        {"the target is everything after the third character",
         "-d  " + data + kSep + "qelmar.exe",
         {refused + " " + data + kSep + "qelmar.exe", rule}},
        {"a target the copy cannot make",
         "-d " + tooLong,
         {kPathSeparator == '/' ? "Update failure.Error Code:206" : someCode, rule}},
    };
#ifndef _WIN32  // Wine makes no links of its own
    const std::string linked = data + "/linkout/qelmar.exe";
    cases.push_back({"a target through a link out of the data folder",
                     "-d " + linked,
                     {refused + linked, rule}});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        test::WriteBytes(outside, "not ours");
#ifndef _WIN32
        ::symlink(FolderOf(data).c_str(), (data + "/linkout").c_str());
#endif
        {
            test::ScopedEnv noTests({{"GTEST_FILTER", std::string("-*")}});
            EXPECT_EXIT(
                {
                    FinishUpdateHandOver(c.line);
                    std::_Exit(kReturned);
                },
                ::testing::ExitedWithCode(kReturned), "");
        }
        std::vector<std::string> lines = test::LogMessages();
        if (!c.lines.empty() && c.lines[0] == someCode && !lines.empty() &&
            std::regex_match(lines[0], std::regex("Update failure\\.Error Code:[1-9][0-9]*")))
            lines[0] = someCode;
        EXPECT_EQ(lines, c.lines) << test::Lines(test::LogMessages());
        EXPECT_TRUE(test::ReadBytes(outside) == "not ours");  // not a copy of this program
        EXPECT_FALSE(PathExists(missing));
        EXPECT_EQ(LeftoverCopies(), 0u);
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
        const char* content;  // nullptr: no file was made
    } cases[] = {{"no file", nullptr}, {"not a program", "just some text\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        const std::string temp = ResFolderPath() + kSep + "zrsomutmp.exe";
        EXPECT_EXIT(
            {
                DownloadedLauncher file;
                std::string error;
                if (c.content &&
                    !(file.Create(temp) && file.Write(c.content, std::strlen(c.content), &error) &&
                      file.Seal()))
                    std::_Exit(1);
                StartTempLauncher(file, InstalledLauncherPath());
                std::_Exit(kReturned);
            },
            ::testing::ExitedWithCode(kReturned), "");
        EXPECT_EQ(test::LogMessages(),
                  std::vector<std::string>{"ERROR!Start temp launcher failed,login goes on:" +
                                           std::string(c.content ? temp : "")});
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
