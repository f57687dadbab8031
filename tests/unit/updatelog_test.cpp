#include <gtest/gtest.h>

#include "install/paths.h"
#include "test_support.h"
#include "update/updatelog.h"

namespace qelmar {
namespace {

std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

TEST(UpdateLog, LineLayout) {
    const LogTime march{2024, 3, 7, 9, 5, 3};
    const LogTime december{2026, 12, 31, 23, 59, 58};
    const struct {
        const LogTime* time;
        std::string message;
        std::u16string line;
    } cases[] = {
        {&march, "Finish Update.", u"2024- 3- 7  9: 5: 3 : \tUpdateModule\tFinish Update.\r\n"},
        {&december, "", u"2026-12-31 23:59:58 : \tUpdateModule\t\r\n"},
        {&march, "100% done %s %d", u"2024- 3- 7  9: 5: 3 : \tUpdateModule\t100% done %s %d\r\n"},
        {nullptr, "x", u" 0- 0- 0 -1:-1:-1 : \tUpdateModule\tx\r\n"},
        {&march, "更新", u"2024- 3- 7  9: 5: 3 : \tUpdateModule\t更新\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatUpdateLogLine(c.time, c.message), Utf16Le(c.line)) << c.message;
}

TEST(UpdateLog, AppendsLinesWithoutByteOrderMark) {
    test::ResetDataFolder(true);
    ASSERT_EQ(WriteUpdateLog("first"), 0);
    ASSERT_EQ(WriteUpdateLog("second %s"), 0);
    std::string bytes = test::ReadBytes(UpdateLogPath());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.substr(0, 2), std::string("2\0", 2));  // the year's first digit
    const std::string first = Utf16Le(u"\tUpdateModule\tfirst\r\n");
    const std::string second = Utf16Le(u"\tUpdateModule\tsecond %s\r\n");
    size_t at = bytes.find(first);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(bytes.find(second), at);
    EXPECT_EQ(bytes.size() % 2, 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

TEST(UpdateLog, NothingIsWrittenWithoutResFolder) {
    test::ResetDataFolder(false);
    EXPECT_EQ(WriteUpdateLog("lost"), -1);
    EXPECT_FALSE(PathExists(ResFolderPath()));
}

TEST(UpdateLog, SizeCheckDeletesOnlyLargerFiles) {
    const struct {
        std::uintmax_t size;
        bool kept;
    } cases[] = {{0, true}, {kUpdateLogLimit, true}, {kUpdateLogLimit + 1, false}, {11u << 20, false}};
    for (const auto& c : cases) {
        test::ResetDataFolder(true);
        test::WriteBytes(UpdateLogPath(), "");
        std::filesystem::resize_file(FsPath(UpdateLogPath()), c.size);
        CheckUpdateLogSize();
        EXPECT_EQ(FileExists(UpdateLogPath()), c.kept) << c.size;
        if (!c.kept) {
            WriteUpdateLog("fresh");
            EXPECT_LT(test::ReadBytes(UpdateLogPath()).size(), 200u);
        }
    }
    test::ResetDataFolder(true);
    CheckUpdateLogSize();  // no log at all: nothing happens
    EXPECT_FALSE(PathExists(UpdateLogPath()));
}

}  // namespace
}  // namespace qelmar
