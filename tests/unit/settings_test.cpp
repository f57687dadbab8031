#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "install/paths.h"
#include "install/settings.h"
#include "test_support.h"

namespace qelmar {
namespace {

const char kDefaultFile[] =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n";

// A settings file with the given content (none: no file at all).
void PrepareSettings(const std::optional<std::string>& content) {
    test::ResetDataFolder(true);
    if (content) test::WriteBytes(SettingsFilePath(), *content);
}

TEST(Settings, ReadFollowsTheProfileRules) {
    const std::string longValue(300, 'x');
    const struct {
        std::optional<std::string> file;
        const char* section;
        const char* key;
        const char* fallback;
        std::string expected;
    } cases[] = {
        {std::nullopt, "Setting", "start", "-1", "-1"},
        {std::nullopt, "Setting", "screentoggle", "0", "0"},
        {kDefaultFile, "Setting", "screentoggle", "0", "F10"},
        {kDefaultFile, "Setting", "fullscreen", "0", "F11"},
        {kDefaultFile, "Setting", "start", "-1", "-1"},
        {kDefaultFile, "setting", "SCREENSHOTS", "", "Ctrl+Shift+A"},  // names ignore case
        {kDefaultFile, "Info", "code", "default", ""},  // present but empty: not the default
        {kDefaultFile, "Info", "screentoggle", "none", "none"},  // key of another section
        {"[Setting]\r\nstart =   1001  \r\n", "Setting", "start", "-1", "1001"},
        {"[Setting]\r\nstart=\t1001abc\r\n", "Setting", "start", "-1", "1001abc"},
        {"[Setting]\r\nstart=1\r\nstart=2\r\n", "Setting", "start", "-1", "1"},  // first wins
        {"[Setting]\nstart=5\n", "Setting", "start", "-1", "5"},  // bare line feeds
        {"[Setting]\r\nstart=5", "Setting", "start", "-1", "5"},  // no final line end
        {"start=7\r\n[Setting]\r\n", "Setting", "start", "-1", "-1"},  // before any section
        {"[Setting]\r\nscreentoggle=\"F9\"\r\n", "Setting", "screentoggle", "0", "F9"},
        {"[Setting]\r\nlong=" + longValue + "\r\n", "Setting", "long", "", longValue.substr(0, 259)},
        {"\x01\x02garbage\xff\r\n[[[\r\n=\r\n", "Setting", "start", "-1", "-1"},
    };
    for (const auto& c : cases) {
        PrepareSettings(c.file);
        EXPECT_EQ(ReadSetting(c.section, c.key, c.fallback), c.expected)
            << "[" << c.section << "] " << c.key << " in " << c.file.value_or("<no file>");
    }
}

TEST(Settings, WriteEditsInPlaceAndAddsWhatIsMissing) {
    const struct {
        std::optional<std::string> file;
        const char* key;
        std::string expected;
    } cases[] = {
        {std::nullopt, "start", "[Setting]\r\nstart=1001\r\n"},
        {kDefaultFile, "start", std::string(kDefaultFile) + "start=1001\r\n"},
        {"[Info]\r\ncode=\r\n", "start", "[Info]\r\ncode=\r\n[Setting]\r\nstart=1001\r\n"},
        {"[Setting]\r\nstart=5\r\nfoo=1\r\n", "start", "[Setting]\r\nstart=1001\r\nfoo=1\r\n"},
        {"[Setting]\r\na=1\r\n[Other]\r\nb=2\r\n", "start",
         "[Setting]\r\na=1\r\nstart=1001\r\n[Other]\r\nb=2\r\n"},
        {"[setting]\r\nSTART=5\r\n", "start", "[setting]\r\nSTART=1001\r\n"},
    };
    for (const auto& c : cases) {
        PrepareSettings(c.file);
        WriteSetting("Setting", c.key, "1001");
        EXPECT_EQ(test::ReadBytes(SettingsFilePath()), c.expected) << c.file.value_or("<no file>");
        EXPECT_EQ(ReadSetting("Setting", c.key, "-1"), "1001");
    }
}

// A last line ended by a bare carriage return: what is added after it starts on a line of
// its own, and the old value keeps no CR.
TEST(Settings, WriteAfterALastLineEndingInACarriageReturn) {
    const struct {
        std::string file;
        const char* oldSection;  // where fullscreen is
        std::string expected;
    } cases[] = {
        {"[Setting]\r\nfullscreen=F11\r", "Setting",
         "[Setting]\r\nfullscreen=F11\r\nstart=1001\r\n"},
        {"[Setting]\nfullscreen=F11\r", "Setting", "[Setting]\nfullscreen=F11\r\nstart=1001\n"},
        {"[Info]\r\nrem=1\r\n[Setting]\r\nfullscreen=F11\r", "Setting",
         "[Info]\r\nrem=1\r\n[Setting]\r\nfullscreen=F11\r\nstart=1001\r\n"},
        {"[Other]\r\nfullscreen=F11\r", "Other",
         "[Other]\r\nfullscreen=F11\r\n[Setting]\r\nstart=1001\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PrepareSettings(c.file);
        WriteSetting("Setting", "start", "1001");
        EXPECT_EQ(ReadSetting(c.oldSection, "fullscreen", "none"), "F11");
        EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "1001");
#ifndef _WIN32
        // On Windows the profile functions lay the file out themselves; the values are
        // the rule there.
        EXPECT_EQ(test::ReadBytes(SettingsFilePath()), c.expected);
#endif
        EXPECT_EQ(test::ReadBytes(SettingsFilePath()).find("\r\r"), std::string::npos);
    }
}

namespace fs = std::filesystem;

// What lies at the settings path instead of a settings file.
enum class Planted { Folder, Oversized, LargestRead, RoomForAKey, Fifo, DeviceLink };

void Plant(Planted what) {
    const std::string path = SettingsFilePath();
    std::string content = "[Setting]\r\nstart=5\r\n";
    switch (what) {
        case Planted::Folder:
            fs::create_directory(FsPath(path));
            break;
        case Planted::Oversized:
        case Planted::LargestRead:
        case Planted::RoomForAKey:
            // The key comes first: a reader that stopped at the cap would still find it.
            content.resize(kSettingsFileMaxBytes + (what == Planted::Oversized     ? 1
                                                    : what == Planted::RoomForAKey ? -100
                                                                                   : 0),
                           ' ');
            test::WriteBytes(path, content);
            break;
        case Planted::Fifo:
#ifndef _WIN32
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
#endif
            break;
        case Planted::DeviceLink:
            fs::create_symlink("/dev/zero", FsPath(path));
            break;
    }
}

// The type of what is at the path and, for a file, its bytes.
std::string Snapshot(const std::string& path) {
    std::error_code ec;
    const auto type = fs::symlink_status(FsPath(path), ec).type();
    std::string text = std::to_string(static_cast<int>(type));
    if (type == fs::file_type::regular) text += ":" + test::ReadBytes(path);
    if (type == fs::file_type::symlink) text += ">" + fs::read_symlink(FsPath(path), ec).u8string();
    return text;
}

// Only a regular file up to the size cap is a settings file. Anything else reads as an
// empty file (never blocking, never reading without end, never throwing) and is left as
// it is by a write; so is a file that a write would take over the cap.
TEST(Settings, AnythingButASmallRegularFileReadsAsEmptyAndStays) {
    const struct {
        const char* name;
        Planted what;
        const char* value;  // of [Setting] start
        bool written;
    } cases[] = {
        {"folder", Planted::Folder, "-1", false},
        {"one byte over the cap", Planted::Oversized, "-1", false},
        {"exactly the cap", Planted::LargestRead, "5", false},
        {"room for a key", Planted::RoomForAKey, "5", true},
#ifndef _WIN32
        // Win32 makes neither a FIFO nor a link to a device: these two are the Linux
        // edition's.
        {"FIFO without a writer", Planted::Fifo, "-1", false},
        {"link to an endless device", Planted::DeviceLink, "-1", false},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareSettings(std::nullopt);
        ASSERT_NO_FATAL_FAILURE(Plant(c.what));
        EXPECT_EQ(ReadSetting("Setting", "start", "-1"), c.value);
        EXPECT_EQ(ReadSetting("Setting", "fullscreen", "F11"), "F11");
        const std::string before = Snapshot(SettingsFilePath());
        WriteSetting("Setting", "autologin", "1");
        if (c.written) {
            EXPECT_EQ(ReadSetting("Setting", "autologin", "0"), "1");
            EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "5");
        } else {
            EXPECT_EQ(Snapshot(SettingsFilePath()), before);
            EXPECT_EQ(ReadSetting("Setting", "autologin", "0"), "0");
        }
    }
}

// A rewrite keeps the file's permissions; a read-only file is not written at all, as the
// profile functions leave it on Windows.
TEST(Settings, RewriteKeepsPermissionsAndLeavesReadOnlyFilesAlone) {
    using P = fs::perms;
    const P readOnly = P::owner_read | P::group_read | P::others_read;
    const struct {
        P perms;
        bool written;
    } cases[] = {
        {P::owner_read | P::owner_write, true},
        {P::owner_read | P::owner_write | P::group_read, true},
        {P::owner_read | P::owner_write | P::group_read | P::others_read, true},
        {readOnly, false},
        {P::owner_read, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.perms));
        PrepareSettings(kDefaultFile);
        const fs::path path = FsPath(SettingsFilePath());
        fs::permissions(path, c.perms);
        WriteSetting("Setting", "autologin", "1");
        EXPECT_EQ(ReadSetting("Setting", "autologin", "-1"), c.written ? "1" : "0");
        if (!c.written) {
            EXPECT_EQ(test::ReadBytes(SettingsFilePath()), kDefaultFile);
        }
#ifndef _WIN32
        EXPECT_EQ(fs::status(path).permissions(), c.perms);
#else
        EXPECT_EQ((fs::status(path).permissions() & P::owner_write) == P::none, !c.written);
#endif
        fs::permissions(path, P::owner_read | P::owner_write);
    }
}

TEST(Settings, WriteWithoutResFolderSavesNothing) {
    test::ResetDataFolder(false);
    WriteSetting("Setting", "start", "1001");
    EXPECT_FALSE(PathExists(ResFolderPath()));
    EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "-1");
}

TEST(Settings, IntegersReadLikeTheCLibrary) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"1001", 1001}, {"  1001  ", 1001}, {"1001abc", 1001}, {"-1", -1},
                 {"+42", 42},    {"abc", 0},         {"", 0},           {"99999999999", 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(SettingToInt(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qelmar
