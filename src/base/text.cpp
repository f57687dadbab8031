/*
 * UTF-8 and UTF-16 conversion in both directions, replacing ill-formed input with U+FFFD, plus
 * formatting, number reading, splitting and ASCII case-insensitive comparison. The functions share
 * no state.
 */
#include "base/text.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qelmar {

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The sequence a lead byte starts: its length and the range of its second byte
        // (narrower than 80..BF where a shorter form, a surrogate or a code point past
        // U+10FFFF would follow).
        size_t len = 0;
        // The default range for every continuation byte. The cases below narrow it only for the
        // second byte.
        unsigned char low = 0x80, high = 0xBF;
        char32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            // E0 needs A0 or more to rule out overlong forms below U+0800. ED stops at 9F to keep
            // out the surrogates D800 to DFFF.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            // F0 needs 90 or more to rule out forms below U+10000. F4 stops at 8F so nothing past
            // U+10FFFF gets through.
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        if (len == 0) {  // a byte no sequence starts with
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t n = 1;
        for (; n < len && i + n < s.size(); ++n) {
            const unsigned char next = static_cast<unsigned char>(s[i + n]);
            // A bad byte ends the loop with n counting only the bytes accepted, so it is read
            // afresh as a new lead. For E2 82 41 the result is one U+FFFD followed by 'A'.
            if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF)) break;
            cp = (cp << 6) | (next & 0x3F);
        }
        i += n;
        if (n < len) {  // cut short: one replacement for the bytes read so far
            out.push_back(0xFFFD);
            continue;
        }
        // U+1F600 minus 0x10000 is 0xF600. 0xF600 >> 10 is 0x3D, giving D83D, and the low 10 bits
        // 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// A high surrogate is combined only when a low one follows. Any lone surrogate becomes U+FFFD (EF
// BF BD).
std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Two passes: the first vsnprintf measures, the second writes. The copy is needed because `ap`
// cannot be reused once consumed. A result of 0 or an encoding error gives an empty string.
std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, again);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

long LeadingLong(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long value = 0;
    bool saturated = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        int digit = t[i] - '0';
        // This test holds exactly when value * 10 + digit would exceed LONG_MAX. The remaining
        // digits are still skipped.
        if (!saturated && value > (LONG_MAX - digit) / 10) saturated = true;
        if (!saturated) value = value * 10 + digit;
    }
    // "-9223372036854775808" saturates while counting upwards, yet the LONG_MIN it returns is
    // still exact.
    if (saturated) return negative ? LONG_MIN : LONG_MAX;
    return negative ? -value : value;
}

bool Contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// Separators next to each other give empty pieces: "a,,b," yields "a", "", "b".
std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        size_t stop = text.find(separator, at);
        if (stop == std::string_view::npos) stop = text.size();
        pieces.emplace_back(text.substr(at, stop - at));
        // When no separator remained, at becomes size + 1 and the loop ends.
        at = stop + 1;
    }
    return pieces;
}

// Only A to Z are folded; every other byte, UTF-8 included, must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace qelmar
