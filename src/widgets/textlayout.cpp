/*
 * Breaks UTF-8 text into lines that fit a box and places them, leaving only measuring to the
 * platform through TextMeasure. Layout decodes the text once into code points with byte offsets
 * and splits it at hard line breaks. It breaks each paragraph greedily at the last break
 * opportunity whose text still fits the width, falling back to single characters. LayOutText keeps
 * as many lines as the box height holds and replaces the last kept line with an ellipsised refill
 * when lines were dropped. It then aligns each line and stacks it at multiples of the line height.
 */
#include "widgets/textlayout.h"

#include <algorithm>
#include <cmath>

namespace qelmar {

const char kEllipsis[] = "\xe2\x80\xa6";

namespace {

struct CodePoint {
    char32_t value;
    // Byte offsets let lines be cut out of the original string at code point boundaries.
    std::size_t offset;  // byte offset in the text
};

std::vector<CodePoint> Decode(const std::string& text) {
    std::vector<CodePoint> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // Sorts the lead byte into a sequence length of 1 to 4, or 0 when it cannot start one;
        // e.g. 0xC3 0xA9 has length 2 and decodes to 0x03 << 6 | 0x29 = 0xE9.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t value = length == 1   ? c
                         : length == 2 ? c & 0x1f
                         : length == 3 ? c & 0x0f
                                       : c & 0x07;
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) valid = false;
            value = value << 6 | (s[i + k] & 0x3f);
        }
        // A bad lead byte, a truncated sequence or a wrong continuation byte yields one
        // replacement code point and advances by just one byte, so decoding always makes progress.
        if (!valid) {
            length = 1;
            value = 0xfffd;
        }
        out.push_back({value, i});
        i += length;
    }
    return out;
}

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

bool IsIdeographic(char32_t c) {
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) ||
           (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
           (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3ffff);
}

// Marks that never begin a line.
bool IsClosing(char32_t c) {
    static const char32_t marks[] = {',',    '.',    '!',    '?',    ';',    ':',    ')',    ']',
                                     '}',    '%',    0x2019, 0x201d, 0x2026, 0x00b7, 0x3001, 0x3002,
                                     0x3009, 0x300b, 0x300d, 0x300f, 0x3011, 0x3015, 0x3017, 0x301f,
                                     0x30fc, 0xff01, 0xff09, 0xff0c, 0xff0e, 0xff1a, 0xff1b, 0xff1f,
                                     0xff3d, 0xff5d, 0xff5e, 0xff60, 0xff61, 0xff63, 0xff64};
    // Plain linear search; the table is small and is searched by exact value.
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

// Marks that never end a line.
bool IsOpening(char32_t c) {
    static const char32_t marks[] = {'(',    '[',    '{',    0x2018, 0x201c, 0x3008,
                                     0x300a, 0x300c, 0x300e, 0x3010, 0x3014, 0x3016,
                                     0x301d, 0xff08, 0xff3b, 0xff5b, 0xff5f, 0xff62};
    return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
}

class Layout {
public:
    Layout(const std::string& text, const TextMeasure& measure, double width)
        : text_(text), cps_(Decode(text)), measure_(measure), width_(width) {}

    struct Range {
        std::size_t begin, end;  // code point indices
        std::size_t paragraphEnd;
    };

    std::vector<Range> Lines() const {
        std::vector<Range> lines;
        std::size_t start = 0;
        // Using <= with the break below gives text ending in a newline a final empty line; e.g.
        // "a\n" yields the lines "a" and "".
        while (start <= cps_.size()) {
            std::size_t end = start;
            while (end < cps_.size() && cps_[end].value != '\n') ++end;
            std::size_t textEnd = end;
            // A CR before the LF is dropped, so CRLF text breaks the same way as LF text.
            if (textEnd > start && cps_[textEnd - 1].value == '\r') --textEnd;
            BreakParagraph(start, textEnd, lines);
            if (end == cps_.size()) break;
            start = end + 1;
        }
        return lines;
    }

    // Break opportunity between code points i - 1 and i.
    bool BreakBefore(std::size_t i) const {
        const char32_t before = cps_[i - 1].value, here = cps_[i].value;
        if (IsSpace(here)) return false;
        if (IsSpace(before)) return true;
        if (IsClosing(here) || IsOpening(before)) return false;
        return IsIdeographic(before) || IsIdeographic(here);
    }

    std::string Text(std::size_t begin, std::size_t end) const {
        while (end > begin && IsSpace(cps_[end - 1].value)) --end;
        return text_.substr(Offset(begin), Offset(end) - Offset(begin));
    }

    // The small tolerance lets text exactly as wide as the box fit despite rounding.
    bool Fits(const std::string& s) const { return measure_.Width(s) <= width_ + 1e-9; }

    // The last visible line, refilled from `begin` up to its paragraph's end and cut so
    // that it ends with the ellipsis.
    std::string Ellipsised(const Range& line, TextTrimming trimming) const {
        auto fitted = [&](bool atWords) -> std::string {
            // Tries ends from the paragraph's end backwards, so the longest fitting refill wins.
            // In word mode only break opportunities and the paragraph end are tried.
            for (std::size_t end = line.paragraphEnd; end > line.begin; --end) {
                if (atWords && end < line.paragraphEnd && !BreakBefore(end)) continue;
                std::string candidate = Text(line.begin, end) + kEllipsis;
                if (Fits(candidate)) return candidate;
            }
            return std::string();
        };
        std::string result;
        if (trimming == TextTrimming::kEllipsisWord) result = fitted(true);
        if (result.empty()) result = fitted(false);
        // When not even one character fits before it, the line is the ellipsis alone.
        return result.empty() ? std::string(kEllipsis) : result;
    }

private:
    std::size_t Offset(std::size_t index) const {
        // An index one past the end maps to the string's length, so a range can end at the text's
        // end.
        return index < cps_.size() ? cps_[index].offset : text_.size();
    }

    void BreakParagraph(std::size_t begin, std::size_t end, std::vector<Range>& lines) const {
        // An empty paragraph still yields one empty line, so blank lines keep their height.
        if (begin == end) {
            lines.push_back({begin, end, end});
            return;
        }
        std::size_t start = begin;
        while (start < end) {
            std::size_t best = 0;
            for (std::size_t b = start + 1; b <= end; ++b) {
                if (b < end && !BreakBefore(b)) continue;
                // Stops at the first candidate that does not fit, assuming widths only grow as
                // text is added; best keeps the last one that fit.
                if (!Fits(Text(start, b))) break;
                best = b;
            }
            if (best == 0) {  // one word wider than the line: break between characters
                // At least one code point goes on each line, so the loop always advances even when
                // a single character is wider than the box.
                best = start + 1;
                while (best < end && Fits(Text(start, best + 1))) ++best;
            }
            lines.push_back({start, best, end});
            start = best;
        }
    }

    // Held by reference: the Layout must not outlive the string it was built from.
    const std::string& text_;
    std::vector<CodePoint> cps_;
    const TextMeasure& measure_;
    double width_;
};

}  // namespace

std::vector<TextLine> LayOutText(const std::string& text, const TextRect& box, TextAlign align,
                                 TextTrimming trimming, const TextMeasure& measure) {
    std::vector<TextLine> out;
    // Empty text gives no lines at all, unlike an empty paragraph inside text.
    if (text.empty()) return out;
    Layout layout(text, measure, box.width);
    std::vector<Layout::Range> lines = layout.Lines();
    const double lineHeight = measure.LineHeight();
    std::size_t fitting = lines.size();
    // Lines that fit the height, at least one; e.g. height 40 at line height 14 gives floor(2.857)
    // = 2. The epsilon makes an exact 42/14 count as 3. With no line height, every line is kept.
    if (lineHeight > 0)
        fitting = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::floor(box.height / lineHeight + 1e-6)));
    const bool cut = lines.size() > fitting;
    if (cut) lines.resize(fitting);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TextLine line;
        line.text = cut && i + 1 == lines.size() ? layout.Ellipsised(lines[i], trimming)
                                                 : layout.Text(lines[i].begin, lines[i].end);
        // Width is measured again on the final text, which may now end with the ellipsis.
        line.width = measure.Width(line.text);
        // Centring can place x left of box.x when a line is wider than the box.
        line.x = align == TextAlign::kCentre ? box.x + (box.width - line.width) / 2 : box.x;
        line.y = box.y + lineHeight * static_cast<double>(i);
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace qelmar
