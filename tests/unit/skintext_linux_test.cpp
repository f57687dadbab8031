#include <gtest/gtest.h>

#include <string>

#include "widgets/messagebox.h"
#include "widgets/skin_linux.h"

namespace qelmar {
namespace {

bool EndsWithEllipsis(const std::string& s) {
    const std::string e = kEllipsis;
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The box's texts measured with the fonts on this machine ("arial" or its stand-in, CJK
// from the sans-serif fallback).
TEST(MessageBoxText, CaptionAndMessageInTheirRectangles) {
    const MessageBoxLayout layout = LayOutMessageBox();

    auto caption = LayOutSkinText("温馨提示", layout.caption, kMessageBoxCaptionStyle);
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].text, "温馨提示");
    EXPECT_NEAR(caption[0].x + caption[0].width / 2, 128, 0.01);  // centred on the box

    auto longCaption =
        LayOutSkinText("一个很长很长很长很长的标题文字", layout.caption, kMessageBoxCaptionStyle);
    ASSERT_EQ(longCaption.size(), 1u);  // 13 px lines: one fits in 25 pixels
    EXPECT_TRUE(EndsWithEllipsis(longCaption[0].text)) << longCaption[0].text;
    EXPECT_LE(longCaption[0].width, 100);

    auto exit = LayOutSkinText("是否退出Qelmar极速登录器？", layout.message, kMessageBoxTextStyle);
    ASSERT_EQ(exit.size(), 1u);
    EXPECT_EQ(exit[0].text, "是否退出Qelmar极速登录器？");

    auto server = LayOutSkinText("您是否退出当前服务器，重新选择新服务器？", layout.message,
                                 kMessageBoxTextStyle);
    ASSERT_EQ(server.size(), 2u);  // 11 px lines: two fit in 30 pixels
    EXPECT_EQ(server[0].text + server[1].text, "您是否退出当前服务器，重新选择新服务器？");
    EXPECT_GT(server[1].y, server[0].y);
    EXPECT_LE(server[1].y + (server[1].y - server[0].y), 35 + 30 + 0.01);

    std::string longText;
    for (int i = 0; i < 6; ++i) longText += "您是否确认卸载《Qelmar》？";
    auto cut = LayOutSkinText(longText, layout.message, kMessageBoxTextStyle);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FALSE(EndsWithEllipsis(cut[0].text));
    EXPECT_TRUE(EndsWithEllipsis(cut[1].text)) << cut[1].text;
    for (const auto& line : cut) EXPECT_LE(line.width, 200);
}

}  // namespace
}  // namespace qelmar
