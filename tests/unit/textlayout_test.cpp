/*
 * Checks text layout and the message box face against hand-counted numbers. FixedAdvance replaces
 * font measuring, so every break, ellipsis cut and position can be worked out by counting
 * characters. Lines keeps only the texts that LayOutText gives for a box at the origin. The
 * message box tests check LayOutMessageBox's rects and styles, then how PlaceMessageBox centres
 * the 256 x 110 box and keeps it inside the work area.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/messagebox.h"
#include "widgets/textlayout.h"

namespace qelmar {
namespace {

// Every ASCII character 5 pixels wide, every other one 10, the ellipsis 8; lines 12 high.
class FixedAdvance : public TextMeasure {
public:
    // Walks the UTF-8 bytes one character at a time: "hello" is 25, "hello world" 55, four CJK
    // characters 40, "one two th…" 50 + 8 = 58.
    double Width(const std::string& s) const override {
        double w = 0;
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // The ellipsis is matched first, so its lead byte is not counted as a 10-pixel
            // character.
            if (s.compare(i, 3, kEllipsis) == 0) {
                w += 8;
                i += 3;
            } else if (c < 0x80) {
                w += 5;
                i += 1;
            } else {
                w += 10;
                // The lead byte sets how many bytes to skip: 0xF0 and above four, 0xE0 and above
                // three, any other non-ASCII byte two.
                i += c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            }
        }
        return w;
    }
    double LineHeight() const override { return 12; }
};

std::vector<std::string> Lines(const std::string& text, double width, double height,
                               TextTrimming trimming = TextTrimming::kEllipsisCharacter) {
    std::vector<std::string> out;
    for (const TextLine& line :
         LayOutText(text, {0, 0, width, height}, TextAlign::kNear, trimming, FixedAdvance()))
        out.push_back(line.text);
    return out;
}

using L = std::vector<std::string>;

// A height of 1000 keeps every line, so only the breaking rules show. In 30 pixels three CJK
// characters fit, but "服务器" would leave "，" to start the next line, so "器" moves down with it.
TEST(TextLayout, LineBreaking) {
    const struct {
        const char* name;
        const char* text;
        double width;
        L lines;
    } cases[] = {
        {"words", "hello world", 40, L{"hello", "world"}},
        {"fits on one line", "hello world", 55, L{"hello world"}},
        {"between CJK characters", "是否退出当前服务器", 50, L{"是否退出当", "前服务器"}},
        {"CJK next to Latin", "退出Qelmar极速", 55, L{"退出Qelmar", "极速"}},
        {"no line starts with a closing mark", "服务器，重新", 30, L{"服务", "器，重", "新"}},
        {"no line ends with an opening mark", "中文（注释）", 30, L{"中文", "（注", "释）"}},
        {"a long word breaks between characters", "abcdefghij", 22, L{"abcd", "efgh", "ij"}},
        {"spaces end the line they follow", "aa  bb", 12, L{"aa", "bb"}},
        {"hard line breaks", "a\nb\r\nc", 100, L{"a", "b", "c"}},
        {"empty paragraph kept", "a\n\nb", 100, L{"a", "", "b"}},
        {"invalid UTF-8 is not lost", "ab\xff", 100, L{"ab\xff"}},
    };
    // "退出Qelmar" is 20 + 30 = 50 and "极" would make 60 of 55. At 22 pixels four letters (20) fit
    // per line. The spaces in "aa  bb" stay off the 12-pixel first line.
    for (const auto& c : cases) EXPECT_EQ(Lines(c.text, c.width, 1000), c.lines) << c.name;
}

// Only whole 12-pixel lines show, two in a height of 30, and the last shown line takes the
// ellipsis. "前服务器重" fills 50, so it is cut to 40 plus the 8-pixel ellipsis. Word cutting with no
// word boundary falls back to characters: "abcdef…" is 38 of 40.
TEST(TextLayout, WholeLinesAndEllipsis) {
    const struct {
        const char* name;
        const char* text;
        double width, height;
        TextTrimming trimming;
        L lines;
    } cases[] = {
        {"two lines fit exactly", "是否退出当前服务器", 50, 24, TextTrimming::kEllipsisCharacter,
         L{"是否退出当", "前服务器"}},
        {"third line dropped, second cut", "是否退出当前服务器重新选择", 50, 30,
         TextTrimming::kEllipsisCharacter, L{"是否退出当", "前服务器…"}},
        {"cut at a character", "one two three four", 60, 12, TextTrimming::kEllipsisCharacter,
         L{"one two th…"}},
        {"cut at a word", "one two three four", 60, 12, TextTrimming::kEllipsisWord, L{"one two…"}},
        {"word too long for word cutting", "abcdefghijklmnop", 40, 12, TextTrimming::kEllipsisWord,
         L{"abcdef…"}},
        {"lower than a line still shows one", "hello world", 40, 5,
         TextTrimming::kEllipsisCharacter, L{"hello…"}},
        {"hidden paragraph still ends the last line", "abc\ndef", 100, 12,
         TextTrimming::kEllipsisCharacter, L{"abc…"}},
        {"empty text", "", 100, 100, TextTrimming::kEllipsisCharacter, L{}},
    };
    // At 60 pixels one more letter after "one two th" would make 63.
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.text, c.width, c.height, c.trimming), c.lines) << c.name;
}

TEST(TextLayout, Placement) {
    FixedAdvance measure;
    auto lines = LayOutText("ab 是否退出当前服务器", {28, 35, 100, 30}, TextAlign::kCentre,
                            TextTrimming::kEllipsisCharacter, measure);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "ab 是否退出当前服务");  // 15 + 80 = 95
    EXPECT_DOUBLE_EQ(lines[0].width, 95);
    // The spare 5 pixels are halved; the 10-pixel second line starts (100 - 10) / 2 = 45 in.
    EXPECT_DOUBLE_EQ(lines[0].x, 28 + 2.5);
    EXPECT_DOUBLE_EQ(lines[0].y, 35);
    EXPECT_EQ(lines[1].text, "器");
    EXPECT_DOUBLE_EQ(lines[1].x, 28 + 45);
    EXPECT_DOUBLE_EQ(lines[1].y, 47);

    auto near = LayOutText("ab", {600, 366, 200, 31}, TextAlign::kNear,
                           TextTrimming::kEllipsisCharacter, measure);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_DOUBLE_EQ(near[0].x, 600);
}

TEST(MessageBoxFace, LayoutOfTheBox) {
    const MessageBoxLayout layout = LayOutMessageBox();
    const struct {
        const char* name;
        MessageBoxButton button;
        MessageBoxButton expected;
    } buttons[] = {
        {"close cross", layout.close, {kIdMessageBoxClose, {237, 10, 9, 9}, 318, 318, 318}},
        {"OK", layout.ok, {kIdOk, {36, 66, 82, 34}, 316, 315, 315}},
        {"Cancel", layout.cancel, {kIdCancel, {138, 66, 82, 34}, 314, 313, 313}},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button.id, b.expected.id) << b.name;
        EXPECT_TRUE(b.button.rect == b.expected.rect) << b.name;
        EXPECT_EQ(b.button.normal, b.expected.normal) << b.name;
        EXPECT_EQ(b.button.hover, b.expected.hover) << b.name;
        EXPECT_EQ(b.button.pressed, b.expected.pressed) << b.name;
    }
    // The buttons follow the bottom and right edges of the client area.
    const MessageBoxLayout taller = LayOutMessageBox(300, 150);
    // 237 + (300 - 256) = 281 and 66 + (150 - 110) = 106, which puts the default client area at
    // 256 x 110.
    EXPECT_TRUE((taller.close.rect == BoxRect{281, 10, 9, 9}));
    EXPECT_TRUE((taller.ok.rect == BoxRect{36, 106, 82, 34}));

    EXPECT_DOUBLE_EQ(layout.caption.x + layout.caption.width / 2, 128);  // centred on the box
    EXPECT_DOUBLE_EQ(layout.message.x + layout.message.width / 2, 128);
    EXPECT_DOUBLE_EQ(layout.caption.height, 25);
    EXPECT_DOUBLE_EQ(layout.message.width, 200);
    EXPECT_DOUBLE_EQ(layout.message.height, 30);
    EXPECT_EQ(kMessageBoxCaptionStyle.pixelSize, 13);
    EXPECT_TRUE(kMessageBoxCaptionStyle.bold);
    EXPECT_EQ(kMessageBoxCaptionStyle.argb, 0xFFFFFFFFu);
    EXPECT_EQ(kMessageBoxTextStyle.pixelSize, 11);
    EXPECT_FALSE(kMessageBoxTextStyle.bold);
    EXPECT_EQ(kMessageBoxTextStyle.argb, 0xFFFFECF7u);
}

// Over {100, 100, 500, 300}: x = 100 + (500 - 256) / 2 = 222, y = 100 + 95 = 195, halves rounded
// down. An owner at x 900 gives 922, pulled back to 1024 - 256 = 768; negative positions become 0.
TEST(MessageBoxFace, PlacementOnTheScreen) {
    const BoxRect work{0, 0, 1024, 740};  // a panel below
    const struct {
        const char* name;
        bool hasOwner;
        BoxRect owner;
        BoxRect expected;
    } cases[] = {
        {"centred over its owner", true, {100, 100, 500, 300}, {222, 195, 256, 110}},
        {"odd sizes round towards the top left", true, {0, 0, 661, 401}, {202, 145, 256, 110}},
        {"owner hidden: middle of the work area", false, {}, {384, 315, 256, 110}},
        {"owner over the right edge", true, {900, 100, 300, 200}, {768, 145, 256, 110}},
        {"owner over the bottom edge", true, {100, 700, 300, 200}, {122, 630, 256, 110}},
        {"owner above the top", true, {100, -300, 300, 200}, {122, 0, 256, 110}},
        {"owner smaller than the box", true, {10, 10, 40, 30}, {0, 0, 256, 110}},
    };
    for (const auto& c : cases) {
        BoxRect got = PlaceMessageBox(c.hasOwner ? &c.owner : nullptr, work);
        EXPECT_TRUE(got == c.expected)
            << c.name << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
    // A work area that does not start at the screen origin (a panel on the left).
    const BoxRect shifted{64, 0, 960, 768};
    const BoxRect owner{0, 0, 200, 200};
    // (200 - 256) / 2 = -28 is pulled up to the work area's left edge at 64; y is (200 - 110) / 2
    // = 45.
    EXPECT_TRUE((PlaceMessageBox(&owner, shifted) == BoxRect{64, 45, 256, 110}));
    // With no owner: 64 + (960 - 256) / 2 = 416 and (768 - 110) / 2 = 329.
    EXPECT_TRUE((PlaceMessageBox(nullptr, shifted) == BoxRect{416, 329, 256, 110}));
}

}  // namespace
}  // namespace qelmar
