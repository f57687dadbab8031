/*
 * Tests the update code's file readers against files written into a freshly reset resource folder:
 * the MD5 digest of a file, the version text of a program file and the lookup of a named section
 * in an ELF image. GetFileMd5 appends lowercase hex to its output string and succeeds only for
 * regular files, even one that another handle holds open for writing. ElfImage builds a minimal
 * well-formed 64-bit image, and the hostile-image test corrupts one field of it per case, checking
 * that the in-memory reader and the file reader agree on every case.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "base/winstr.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "install/paths.h"
#include "test_support.h"
#include "update/fileinfo.h"

namespace qelmar {
namespace {

using test::kSep;

// Each test starts from a reset data folder, so files left by another test cannot change its
// results; the returned path ends with the separator so that case names can be appended directly.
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
    // Each case is written to disk and then digested from there; the expected values are the MD5
    // of exactly those bytes, so even the empty file has a digest.
    for (const auto& c : cases) {
        test::WriteBytes(dir + c.name, c.content);
        std::string digest;
        EXPECT_TRUE(GetFileMd5(dir + c.name, digest)) << c.name;
        EXPECT_EQ(digest, c.digest) << c.name;
    }
    // Each byte becomes exactly two digits, with leading zeros and zero bytes kept: 0x0a gives
    // "0a", 0xff gives "ff" and 0x00 gives "00", six characters for three bytes.
    EXPECT_EQ(HexLower(reinterpret_cast<const unsigned char*>("\x0a\xff\x00"), 3), "0aff00");
}

TEST(FileMd5, FailureLeavesTheTextAlone) {
    const std::string dir = Sandbox();
    std::string digest;
    EXPECT_FALSE(GetFileMd5(dir + "missing", digest));
    EXPECT_EQ(digest, "");
    // The digest is appended to what the string already holds rather than replacing it, so "md5="
    // stays in front.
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
    // The file stays open for writing, with read and write sharing, while it is digested; the
    // digest must still open and read it.
    UniqueHandle writer(CreateFileW(Widen(dir + "abc").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
#else
    // The FIFO gets neither reader nor writer, so a digest that opened it for reading would wait
    // for ever.
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0644), 0);
    // The descriptor stays open across the whole loop and is closed only after it.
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
        // A case succeeds exactly when it has an expected digest, and a failed case leaves the
        // string empty.
        EXPECT_EQ(GetFileMd5(c.path, digest), c.digest != nullptr) << c.path;
        EXPECT_EQ(digest, c.digest ? c.digest : "") << c.path;
    }
#ifndef _WIN32
    ::close(writer);
#endif
}

// A built program gives its version, a missing file or a version block without a translation table
// gives an empty text, and anything with no version block at all gives a fixed marker text. The
// two-translation fixture yields its two version strings run together.
TEST(FileVersion, TextOfEveryKindOfFile) {
    const std::string dir = Sandbox();
    test::WriteBytes(dir + "notes.txt", "just text\r\n");
    test::WriteBytes(dir + "empty", "");
    // A folder named like a program, so the reader meets something that is not a file at a
    // launcher's path.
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

// A 64-bit little-endian ELF image: a header, the section names, one section named
// ".qelmar_version" holding `content`, and the section table (null, names, that section).
struct ElfImage {
    std::string content = "block";
    std::string bytes;
    // Offset of the section table, kept so that Section can still find an entry after
    // construction.
    size_t tableAt = 0;

    // With the default content the layout is a 64-byte header, 27 bytes of names at 64, the 5
    // content bytes at 91, padding to 96, then three 64-byte entries at 96, 288 bytes in all.
    // ".qelmar_version" starts at offset 11 of the names, which is the offset that entry 2 names.
    explicit ElfImage(std::string sectionContent = "block") : content(std::move(sectionContent)) {
        const std::string names = std::string("\0.shstrtab\0.qelmar_version\0", 27);
        bytes.assign(64, '\0');
        const size_t namesAt = bytes.size();
        bytes += names;
        const size_t contentAt = bytes.size();
        bytes += content;
        // The table is aligned to eight bytes: 96 stays 96, and 97 would become 104.
        bytes.resize((bytes.size() + 7) & ~size_t{7}, '\0');
        tableAt = bytes.size();
        // Entry 0 stays all zero as the null section.
        bytes.append(3 * 64, '\0');
        // Magic, then class 2 (64-bit) and byte order 1 (little-endian); the rest of the header
        // stays zero.
        bytes.replace(0, 6,
                      "\x7f"
                      "ELF\x02\x01");
        Put(0x28, tableAt, 8);
        Put(0x3A, 64, 2);  // entry size
        Put(0x3C, 3, 2);   // entries
        Put(0x3E, 1, 2);   // the names' section
        Section(1, 1, namesAt, names.size());
        Section(2, 11, contentAt, content.size());
    }
    // Writes the low `width` bytes of value, lowest first, so Put(0x3C, 3, 2) stores 03 00.
    void Put(size_t at, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
    // Fills in one entry's name offset, file offset and size; everything else in the entry stays
    // zero.
    void Section(size_t index, uint32_t nameAt, uint64_t offset, uint64_t size) {
        const size_t entry = tableAt + index * 64;
        Put(entry, nameAt, 4);
        Put(entry + 0x18, offset, 8);
        Put(entry + 0x20, size, 8);
    }
};

// A launcher file that lies about its own layout gives no section, read from a file or from
// memory alike.
TEST(ElfSection, HostileImagesGiveNoSection) {
    const std::string dir = Sandbox();
    // 2^62 lies far beyond any file, yet adding a small offset or size to it still fits in 64
    // bits.
    const uint64_t huge = uint64_t{1} << 62;
    const struct {
        const char* name;
        std::function<void(ElfImage&)> change;
        // nullopt means no section is found; an empty string means the section exists but holds no
        // bytes.
        std::optional<std::string> section;
    } cases[] = {
        {"well formed", [](ElfImage&) {}, std::string("block")},
        {"empty section", [](ElfImage& e) { e = ElfImage(""); }, std::string()},
        {"32-bit", [](ElfImage& e) { e.bytes[4] = 1; }, std::nullopt},
        {"big-endian", [](ElfImage& e) { e.bytes[5] = 2; }, std::nullopt},
        {"cut inside the header", [](ElfImage& e) { e.bytes.resize(40); }, std::nullopt},
        {"cut inside the section table", [](ElfImage& e) { e.bytes.resize(e.bytes.size() - 8); },
         std::nullopt},
        {"no section table", [](ElfImage& e) { e.Put(0x28, 0, 8); }, std::nullopt},
        {"section table past the end", [](ElfImage& e) { e.Put(0x28, huge, 8); }, std::nullopt},
        {"entries smaller than an entry", [](ElfImage& e) { e.Put(0x3A, 40, 2); }, std::nullopt},
        {"names' section out of the table", [](ElfImage& e) { e.Put(0x3E, 3, 2); }, std::nullopt},
        {"names past the end", [](ElfImage& e) { e.Section(1, 1, huge, 27); }, std::nullopt},
        {"name past the names", [](ElfImage& e) { e.Section(2, 4000, 0, 5); }, std::nullopt},
        {"section past the end", [](ElfImage& e) { e.Section(2, 11, 100, huge); }, std::nullopt},
        {"section ending past the end",
         [](ElfImage& e) { e.Section(2, 11, e.bytes.size() - 2, 5); }, std::nullopt},
    };
    // Each case starts from a fresh well-formed image, so it differs from the first case only by
    // its own change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ElfImage image;
        c.change(image);
        EXPECT_EQ(ElfSectionOf(image.bytes, ".qelmar_version"), c.section);
        // The same bytes, written over the previous case's file, must give the same answer through
        // the file reader.
        test::WriteBytes(dir + "launcher", image.bytes);
        EXPECT_EQ(ReadElfSection(dir + "launcher", ".qelmar_version"), c.section);
    }
}

}  // namespace
}  // namespace qelmar
