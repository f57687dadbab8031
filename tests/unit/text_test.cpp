#include <gtest/gtest.h>

#include "base/text.h"

namespace qelmar {
namespace {

// Bytes from outside (a server's reply, a settings file) may be anything: what is not
// well-formed UTF-8 becomes U+FFFD and never turns into a zero, a line break or a slash,
// nor swallows the bytes that follow it.
TEST(Utf8ToUtf16, WellFormedTextAndWhatIsNot) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"ascii", "http://a/b", u"http://a/b"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "极速", u"极速"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a zero is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"sequence cut short by a line end", "\xE4\xB8\r\n", u"\uFFFD\r\n"},
        {"sequence cut short at the end", "ab\xE4", u"ab\uFFFD"},
        {"four-byte sequence cut short by a letter",
         "\xF0\x9F\x98"
         "x",
         u"\uFFFDx"},
        {"overlong zero", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"overlong line feed", "\xC1\x8A", u"\uFFFD\uFFFD"},
        {"overlong slash in three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"overlong in four bytes", "\xF0\x80\x80\x8A", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past the last code point", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes no sequence starts with", "\xF5\xFE\xFF", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
        // What was read is whole characters: written out and read again, it stays.
        const std::string again = Utf16ToUtf8(Utf8ToUtf16(c.bytes));
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(again)), again);
    }
}

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementCharacters) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string{0xD83D}, "\xEF\xBF\xBD"},
        {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::u16string{u'a', 0xD83D, u'b'},
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes);
}

// Lines of a desktop entry and the NUL-ended words of /proc/self/cmdline.
TEST(SplitAt, PiecesBetweenSeparators) {
    using Pieces = std::vector<std::string>;
    const struct {
        const char* name;
        std::string text;
        char separator;
        Pieces pieces;
    } cases[] = {
        {"empty text", "", '\n', {}},
        {"no separator", "abc", '\n', {"abc"}},
        {"a last line without its end", "a\nb", '\n', {"a", "b"}},
        {"a last line with its end", "a\nb\n", '\n', {"a", "b"}},
        {"empty lines kept", "\na\n\nb", '\n', {"", "a", "", "b"}},
        {"words ended by NUL", std::string("qelmar\0-d\0x y\0", 14), '\0', {"qelmar", "-d", "x y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitAt(c.text, c.separator), c.pieces) << c.name;
}

}  // namespace
}  // namespace qelmar
