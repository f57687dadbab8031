/*
 * Checks the built launcher the same way on every platform. The version strings are compared with
 * expected values through LauncherVersionValue, defined once per edition in the Linux or Windows
 * test file. The PNG skin images are looked up by id with FindEmbeddedResource.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/resources.h"
#include "test_support.h"
#include "update/fileinfo.h"

namespace qelmar {

// A value of the launcher's version block, read from the built program file (one
// definition per edition).
std::string LauncherVersionValue(const std::string& name);

namespace {

TEST(LauncherResources, VersionBlock) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"FileVersion", QELMAR_TEST_FILE_VERSION},
        {"ProductVersion", QELMAR_TEST_FILE_VERSION},
        {"ProductName", "Qelmar极速登录器"},
        {"FileDescription", "快捷登录Qelmar游戏"},
    };
    // The streamed name labels each failure; a missing block or value shows up as its placeholder
    // text rather than an empty string.
    for (const auto& c : cases) EXPECT_EQ(LauncherVersionValue(c.name), c.value) << c.name;
}

TEST(LauncherResources, SkinImagesAreEmbedded) {
    const int pngs[] = {172, 203, 206, 207, 208, 227, 220, 213, 228, 221, 217, 229, 209, 210, 230,
                        211, 212, 231, 223, 215, 233, 224, 214, 234, 226, 219, 236, 252, 253, 261,
                        275, 276, 277, 278, 279, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315,
                        316, 318};
    for (int id : pngs) {
        EmbeddedBytes png = FindEmbeddedResource("PNG", id);
        // The ASSERT ends the whole test at the first missing id, before data of a resource that
        // was not found is read.
        ASSERT_TRUE(png) << id;
        // A PNG file starts with this eight-byte signature; its embedded NUL is included because
        // the literal is cut to exactly 8 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data), 8), "\x89PNG\r\n\x1a\n") << id;
    }
}

}  // namespace
}  // namespace qelmar
