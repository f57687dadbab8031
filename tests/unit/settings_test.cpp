#include <gtest/gtest.h>

#include <optional>
#include <string>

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
