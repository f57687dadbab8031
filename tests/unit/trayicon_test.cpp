/*
 * Checks four pieces of the login window's text handling: the tray menu's three items, how the
 * tray tip is shortened, the log line written when a link is clicked, and which addresses open in
 * the system browser. Each test calls the function directly and compares its result with literal
 * expected values.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/trayicon.h"

namespace qelmar {
namespace {

TEST(TrayMenu, ThreeItemsInOrder) {
    const auto& items = TrayMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, 32775);
    EXPECT_STREQ(items[0].text, "隐藏/显示(F10)");
    EXPECT_EQ(items[1].command, 32776);
    EXPECT_STREQ(items[1].text, "清理缓存");
    EXPECT_EQ(items[2].command, 32777);
    EXPECT_STREQ(items[2].text, "退出");
}

// The limit counts UTF-16 units, not UTF-8 bytes. 127 CJK characters are 127 units (381 bytes) and
// are kept whole, while the two characters added after them are both dropped.
TEST(TrayMenu, TipKeepsAtMost127Units) {
    EXPECT_EQ(TrayTipText("Qelmar极速登录器"), "Qelmar极速登录器");
    const std::string cjk127 = [] {
        std::string s;
        for (int i = 0; i < 127; ++i) s += "极";
        return s;
    }();
    EXPECT_EQ(TrayTipText(cjk127), cjk127);
    EXPECT_EQ(TrayTipText(cjk127 + "速度"), cjk127);
    // A character outside the basic plane is never split in half.
    std::string pairAtEnd = std::string(126, 'a') + "\xF0\x9F\x8E\xAE";  // 126 + a pair
    // The four-byte UTF-8 sequence becomes a two-unit pair in UTF-16. 126 + 2 would be 128 units,
    // so the whole pair goes and no lone half is kept.
    EXPECT_EQ(TrayTipText(pairAtEnd), std::string(126, 'a'));
    EXPECT_EQ(TrayTipText(""), "");
}

TEST(GamePageView, LinkClickLine) {
    EXPECT_EQ(LinkClickLine("http://127.0.0.1:8480/news/"),
              "单击事件:http://127.0.0.1:8480/news/\r\n");
    EXPECT_EQ(LinkClickLine(""), "单击事件:\r\n");
    // The percent sequences must come out exactly as given, so the address is expected back as
    // text and not treated as a format.
    EXPECT_EQ(LinkClickLine("http://x/%d%s"), "单击事件:http://x/%d%s\r\n");
}

TEST(GamePageView, NewWindowsOpenOnlyWebAddresses) {
    const struct {
        const char* uri;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1:8480/help/", true},
        {"https://example.com/", true},
        {"HTTPS://example.com/a?b#c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"about:blank", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/", false},
        {"smb://host/share", false},
        {"steam://run/1", false},
        {"http:", false},
        {"http://", false},
        {"http:/x", false},
        {"", false},
        {"/relative/path", false},
    };
    // Streaming c.uri names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(OpensInSystemBrowser(c.uri), c.opens) << c.uri;
}

}  // namespace
}  // namespace qelmar
