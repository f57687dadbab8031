#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "base/winstr.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "install/paths.h"
#include "test_support.h"
#include "update/fileinfo.h"

namespace qelmar {
namespace {

using test::kSep;

std::string Sandbox() {
    test::ResetDataFolder(true);
    return ResFolderPath() + kSep;
}

TEST(FileMd5, DigestsAreLowerCaseHex) {
    const std::string dir = Sandbox();
    const struct {
        const char* name;
        std::string content;
        const char* digest;
    } cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"newline", "\n", "68b329da9893e34099c7d8ad5cb9c940"},  // the byte 10 alone
        {"million a", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        test::WriteBytes(dir + c.name, c.content);
        std::string digest;
        EXPECT_TRUE(GetFileMd5(dir + c.name, digest)) << c.name;
        EXPECT_EQ(digest, c.digest) << c.name;
    }
    EXPECT_EQ(HexLower(reinterpret_cast<const unsigned char*>("\x0a\xff\x00"), 3), "0aff00");
}

TEST(FileMd5, FailureLeavesTheTextAlone) {
    const std::string dir = Sandbox();
    std::string digest;
    EXPECT_FALSE(GetFileMd5(dir + "missing", digest));
    EXPECT_EQ(digest, "");
    std::string appended = "md5=";
    test::WriteBytes(dir + "abc", "abc");
    EXPECT_TRUE(GetFileMd5(dir + "abc", appended));
    EXPECT_EQ(appended, "md5=900150983cd24fb0d6963f7d28e17f72");
}

// Only a regular file is digested: never a folder, a device or a pipe (reading one can wait
// for ever or read something else than a file). A file someone else holds open for writing
// (the update log while a line goes in, a launcher being copied) is read all the same.
TEST(FileMd5, OnlyRegularFilesAreRead) {
    const std::string dir = Sandbox();
    test::WriteBytes(dir + "abc", "abc");
    std::filesystem::create_directory(FsPath(dir + "folder"));
#ifdef _WIN32
    UniqueHandle writer(CreateFileW(Widen(dir + "abc").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
#else
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0644), 0);
    const int writer = ::open((dir + "abc").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
#endif
    const struct {
        std::string path;
        const char* digest;  // nullptr: no digest
    } cases[] = {
        {dir + "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {dir + "folder", nullptr},
#ifdef _WIN32
        {"NUL", nullptr},
        {"\\\\.\\NUL", nullptr},
#else
        {dir + "fifo", nullptr},
        {"/dev/null", nullptr},
        {"/dev/zero", nullptr},
#endif
    };
    for (const auto& c : cases) {
        std::string digest;
        EXPECT_EQ(GetFileMd5(c.path, digest), c.digest != nullptr) << c.path;
        EXPECT_EQ(digest, c.digest ? c.digest : "") << c.path;
    }
#ifndef _WIN32
    ::close(writer);
#endif
}

TEST(FileVersion, TextOfEveryKindOfFile) {
    const std::string dir = Sandbox();
    test::WriteBytes(dir + "notes.txt", "just text\r\n");
    test::WriteBytes(dir + "empty", "");
    std::filesystem::create_directory(FsPath(dir + "folder" + QELMAR_EXE_SUFFIX));
#ifndef _WIN32
    // Opening a FIFO without a writer for reading would wait for ever.
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0644), 0);
#endif
    const std::string bin = test::TestBinDir() + kSep;
    const std::string exe = QELMAR_EXE_SUFFIX;
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {bin + "qelmar" + exe, QELMAR_TEST_FILE_VERSION},
        {dir + "missing" + exe, ""},
        {dir + "notes.txt", "None VerSion Supprot"},
        {dir + "empty", "None VerSion Supprot"},
        {bin + "fixture_version_two_translations" + exe, "1.0.0.01.0.0.0"},
        {bin + "fixture_version_no_translation_table" + exe, ""},
        {bin + "fixture_version_one_without_value" + exe, "2.5.0.1"},
        // A program built without any version block.
        {bin + "fixture_plain" + exe, "None VerSion Supprot"},
        // Things at a launcher's path that are no files carry no version block.
        {dir + "folder" + exe, "None VerSion Supprot"},
#ifndef _WIN32
        {dir + "fifo", "None VerSion Supprot"},
        {"/dev/zero", "None VerSion Supprot"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileVersionText(c.path), c.text) << c.path;
}

}  // namespace
}  // namespace qelmar
