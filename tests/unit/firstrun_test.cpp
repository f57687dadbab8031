#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/resources.h"
#include "install/firstrun.h"
#include "install/paths.h"
#include "install/settings.h"
#include "test_support.h"

namespace qelmar {
namespace {

using test::kSep;

const char kDefaultFile[] =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

std::string IconPath() { return ResFolderPath() + kSep + "uninstall.ico"; }
std::string IniPath() { return ResFolderPath() + kSep + "systemset.ini"; }

TEST(FirstRun, TheArchiveHoldsTheDefaultSettingsAndTheIcon) {
    EmbeddedBytes archive = FindEmbeddedResource("ZIP", kArchiveResourceId);
    ASSERT_TRUE(archive);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(archive.data), 2), "PK");
    EXPECT_FALSE(FindEmbeddedResource("ZIP", 270));
    EXPECT_FALSE(FindEmbeddedResource("PNG", kArchiveResourceId));
}

TEST(FirstRun, CleanAccountGetsResSettingsAndIcon) {
    test::ResetDataFolder(false);
    RunFirstRunSetup(DataFolderPath());
    EXPECT_TRUE(FolderExists(ResFolderPath()));
    EXPECT_EQ(test::ReadBytes(IniPath()), std::string(kDefaultFile) + "start=1001\r\n");
    std::string icon = test::ReadBytes(IconPath());
    ASSERT_EQ(icon.size(), 1150u);
    // One 16x16 image of 32 bits per pixel.
    EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(icon[6], 16);
    EXPECT_EQ(icon[7], 16);
    EXPECT_EQ(icon[12], 32);
}

TEST(FirstRun, ExistingSettingsAreKeptAndMarked) {
    const char* files[] = {"[Setting]\r\nscreentoggle=Ctrl+Q\r\n",
                           "[Setting]\r\nstart=7\r\nscreentoggle=Ctrl+Q\r\n"};
    for (const char* file : files) {
        test::ResetDataFolder(true);
        test::WriteBytes(IniPath(), file);
        RunFirstRunSetup(DataFolderPath());
        EXPECT_EQ(ReadSetting("Setting", "screentoggle", ""), "Ctrl+Q") << file;
        EXPECT_EQ(ReadSetting("Setting", "start", ""), "1001") << file;
        EXPECT_EQ(test::ReadBytes(IconPath()).size(), 1150u) << file;
    }
}

TEST(FirstRun, DoneMarkerSkipsEverything) {
    test::ResetDataFolder(true);
    test::WriteBytes(IniPath(), "[Setting]\r\nstart= 1001xyz\r\n");
    test::WriteBytes(ResFolderPath() + kSep + "data.zip", "left over");
    RunFirstRunSetup(DataFolderPath());
    EXPECT_FALSE(FileExists(IconPath()));                          // a deleted icon is not restored
    EXPECT_TRUE(FileExists(ResFolderPath() + kSep + "data.zip"));  // only deleted by a set-up
}

TEST(FirstRun, LeftoverDataZipIsDeletedBySetUp) {
    test::ResetDataFolder(true);
    test::WriteBytes(ResFolderPath() + kSep + "data.zip", "left over");
    RunFirstRunSetup(DataFolderPath());
    EXPECT_FALSE(PathExists(ResFolderPath() + kSep + "data.zip"));
    EXPECT_TRUE(FileExists(IconPath()));
}

// Windows reads a name without its trailing dots and blanks: "..." and ".. " are "..".
TEST(FirstRun, EntryNamesMustStayInsideTheFolder) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"systemset.ini", true},
        {"sub/file.txt", true},
        {"sub\\file.txt", true},
        {"a..b.txt", true},
        {"..", false},
        {"../x", false},
        {"..\\x", false},
        {"sub/../../x", false},
        {"sub/..", false},
        {"/etc/passwd", false},
        {"\\windows\\x", false},
        {"C:x", false},
        {"C:\\x", false},
        {"file.txt:stream", false},
        {"", false},
        {"...", false},
        {".. ", false},
        {"sub/.../x", false},
        {"sub\\. .\\x", false},
        {". ./x", false},
        {"a.../x", true},
        {"./x", true},
        {"...a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
}

// Every file and folder below `folder`, '/'-separated and relative to it.
std::set<std::string> TreeOf(const std::string& folder) {
    std::set<std::string> tree;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(FsPath(folder), ec))
        tree.insert(e.path().lexically_relative(FsPath(folder)).generic_u8string());
    return tree;
}

// An entry that got past the name check lands where the extraction's path joining puts it:
// "../escaped.txt" and "sub/../../climbed.txt" in the data folder, "/absolute.txt" and
// "C:drive.txt" inside the target folder (as they are named, or as a file "C" with a stream
// on Windows). Were they used as paths of their own, they would land at the root of the
// current drive and in the current folder; one more ".." would reach the data folder's parent.
// None of these may appear.
TEST(FirstRun, HostileArchiveWritesOnlyInsideTheFolder) {
    test::ResetDataFolder(true);
    std::string hostile = test::ReadBytes(test::TestBinDir() + kSep + "hostile.zip");
    ASSERT_NE(hostile, "<missing>");
    const std::string own[] = {"/absolute.txt", "C:drive.txt", "drive.txt"};
    for (const std::string& path : own) ASSERT_FALSE(PathExists(path)) << "left over: " << path;
    const std::string target = ResFolderPath();
    ASSERT_TRUE(ExtractArchiveFromMemory(reinterpret_cast<const unsigned char*>(hostile.data()),
                                         hostile.size(), target, ""));
    EXPECT_EQ(TreeOf(DataFolderPath()),
              (std::set<std::string>{"res", "res/plain.txt", "res/sub", "res/sub/kept.txt"}));
    for (const std::string& path : own) EXPECT_FALSE(PathExists(path)) << path;
    EXPECT_FALSE(PathExists(FolderOf(DataFolderPath()) + kSep + "escaped.txt"));
    EXPECT_FALSE(PathExists(FolderOf(DataFolderPath()) + kSep + "climbed.txt"));
}

TEST(FirstRun, BrokenArchivesLeaveNoHalfFiles) {
    EmbeddedBytes archive = FindEmbeddedResource("ZIP", kArchiveResourceId);
    ASSERT_TRUE(archive);
    std::string good(reinterpret_cast<const char*>(archive.data), archive.size);
    std::string corrupt = good;
    corrupt[60] ^= 0x55;  // inside the first entry's compressed data
    const std::string inputs[] = {good.substr(0, good.size() / 2), std::string("PK\3\4 junk"),
                                  corrupt};
    for (const std::string& bytes : inputs) {
        test::ResetDataFolder(true);
        ExtractArchiveFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 ResFolderPath(), "");
        for (const auto& entry : std::filesystem::directory_iterator(FsPath(ResFolderPath()))) {
            std::string name = entry.path().filename().u8string();
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
            if (name == "systemset.ini") {
                EXPECT_EQ(test::ReadBytes(IniPath()), kDefaultFile);
            }
        }
    }
}

}  // namespace
}  // namespace qelmar
