// Small text helpers shared by every module. Text in the core is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelmar {

// Bytes that are not well-formed UTF-8 (a stray byte, a sequence cut short, an overlong
// form, a surrogate, a code point past U+10FFFF) become U+FFFD, one for each stray byte or
// each longest start of a sequence, and the bytes after them are read afresh.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The C library's reading of a decimal long: leading white space, an optional sign,
// then the digits up to the first non-digit; 0 when there are none. Saturates
// instead of overflowing.
long LeadingLong(std::string_view text);

bool Contains(std::string_view haystack, std::string_view needle);

// The pieces of `text` between the separators; a separator at the end starts no further
// piece, and an empty text has none.
std::vector<std::string> SplitAt(std::string_view text, char separator);

// ASCII-only case folding, as used for settings names.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace qelmar
