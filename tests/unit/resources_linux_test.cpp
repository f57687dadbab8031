/*
 * Reads the launcher's version block from an ELF section of the built program and checks the
 * embedded bitmap and icon through FindEmbeddedResource. It also gives the Linux definition of
 * LauncherVersionValue, which the shared version test calls.
 */
#include <gtest/gtest.h>

#include "base/resources.h"
#include "base/text.h"
#include "test_support.h"
#include "update/fileinfo.h"

namespace qelmar {
namespace {

std::string Launcher() { return test::TestBinDir() + "/qelmar"; }

TEST(LauncherResourcesLinux, OneTranslationChineseSimplified) {
    auto block = ReadElfSection(Launcher(), ".qelmar_version");
    ASSERT_TRUE(block);
    auto table = versionblock::QueryValue(*block, "\\VarFileInfo\\Translation");
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, std::string("\x04\x08\xa8\x03", 4));  // 0x0804, code page 936
}

TEST(LauncherResourcesLinux, BitmapAndIconAreEmbedded) {
    EmbeddedBytes bmp = FindEmbeddedResource("BMP", 129);
    ASSERT_TRUE(bmp);
    // Only the first two bytes are compared: a bitmap file starts with the signature "BM".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bmp.data), 2), "BM");
    EXPECT_TRUE(FindEmbeddedResource("ICO", 273));
}

}  // namespace

std::string LauncherVersionValue(const std::string& name) {
    auto block = ReadElfSection(Launcher(), ".qelmar_version");
    // Placeholder results let a failing EXPECT_EQ in the shared test show which step failed,
    // instead of dereferencing an empty result.
    if (!block) return "<no block>";
    auto value = versionblock::QueryValue(*block, "\\StringFileInfo\\080403a8\\" + name);
    if (!value) return "<no value>";
    std::u16string wide;
    // Values are UTF-16 little-endian, so each byte pair is joined low byte first; the unsigned
    // casts stop bytes above 0x7f from sign-extending. The i + 1 bound drops an odd trailing byte.
    // Bytes 0x31 0x00 give u'1'.
    for (size_t i = 0; i + 1 < value->size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>((*value)[i]) |
                                             (static_cast<unsigned char>((*value)[i + 1]) << 8)));
    return Utf16ToUtf8(wide);
}

}  // namespace qelmar
