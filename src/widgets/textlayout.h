// Text in a rectangle as the skins draw it: font "arial" at a pixel size, lines broken at
// word boundaries (and between CJK characters), only whole lines inside the rectangle,
// the last one ending with an ellipsis when text is left over. The breaking and trimming
// are worked out here; the platform measures and draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelmar {

enum class TextAlign { kNear, kCentre };
enum class TextTrimming { kEllipsisCharacter, kEllipsisWord };

struct TextRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct TextStyle {
    double pixelSize = 12;  // em size in pixels
    bool bold = false;
    std::uint32_t argb = 0xff000000;
    TextAlign align = TextAlign::kNear;
    TextTrimming trimming = TextTrimming::kEllipsisCharacter;
};

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double Width(const std::string& utf8) const = 0;  // advance of one line
    virtual double LineHeight() const = 0;                    // top of a line to the next
};

struct TextLine {
    std::string text;  // what to draw, the ellipsis included
    double x = 0;      // left edge after alignment
    double y = 0;      // top of the line
    double width = 0;
};

extern const char kEllipsis[];  // "…"

// Lines of `text` inside `box`: hard line breaks kept; other breaks after spaces,
// between CJK characters and between CJK and other text, never before closing or after
// opening punctuation; a word longer than a line is broken between characters. As many
// whole lines as the height holds (at least one). When text is left over, the last line
// is filled again from where it starts and cut, at a character or at a word boundary as
// `trimming` says, so that it ends with the ellipsis inside the width.
std::vector<TextLine> LayOutText(const std::string& text, const TextRect& box, TextAlign align,
                                 TextTrimming trimming, const TextMeasure& measure);

}  // namespace qelmar
