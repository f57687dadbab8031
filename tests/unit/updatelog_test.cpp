#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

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

#ifndef _WIN32
// A disk that fills up in the middle of a line: the file size limit of this process makes
// the kernel write only part of the line, as a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};
#endif

// A line is in the log whole or not at all: a write cut short by a full disk leaves the
// log as it was, and the next line starts on a line of its own.
TEST(UpdateLog, AFullDiskLeavesNoHalfLine) {
#ifdef _WIN32
    GTEST_SKIP() << "Win32 cannot cut a write short on a disk with room; the Linux edition "
                    "shows the rule";
#else
    const struct {
        const char* name;
        long room;  // bytes the disk takes after the first line; below 0: short of the line
    } cases[] = {{"no room at all", 0}, {"room for two bytes", 2}, {"all but one byte", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        ASSERT_EQ(WriteUpdateLog("first"), 0);
        const std::string before = test::ReadBytes(UpdateLogPath());
        const std::string lost = Utf16Le(u"\tUpdateModule\tlost\r\n");
        const long line = static_cast<long>(FormatUpdateLogLine(nullptr, "lost").size());
        const rlim_t room = static_cast<rlim_t>(c.room >= 0 ? c.room : line + c.room);
        {
            FileSizeLimit limit(before.size() + room);
            ASSERT_TRUE(limit.ok());
            EXPECT_EQ(WriteUpdateLog("lost"), -1);
        }
        EXPECT_EQ(test::ReadBytes(UpdateLogPath()), before);
        ASSERT_EQ(WriteUpdateLog("next"), 0);
        const std::string after = test::ReadBytes(UpdateLogPath());
        EXPECT_EQ(after.substr(0, before.size()), before);
        EXPECT_EQ(after.substr(before.size(), 4), std::string("2\0"
                                                              "0\0",
                                                              4));  // a date
        EXPECT_EQ(after.find(lost), std::string::npos);
    }
#endif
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
