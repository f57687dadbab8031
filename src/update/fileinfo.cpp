/*
 * Works out two facts about launcher files: an MD5 digest in lower-case hex, and the FileVersion
 * text of a version block, whose dotted texts are compared numerically. The block lookup walks the
 * VS_VERSIONINFO tree node by node; FileVersionText reads the translation table first, then one
 * FileVersion per entry. ElfSection finds a named section of a 64-bit little-endian ELF image
 * through a bounded reader, which is where the Linux edition keeps its block.
 */
#include "update/fileinfo.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/fileutil.h"
#include "base/text.h"

namespace qelmar {

const char kNoVersionText[] = "None VerSion Supprot";

namespace {

// The numbers of a dotted version text: each component's leading decimal digits, 0 when
// it has none.
std::vector<unsigned long> VersionNumbers(const std::string& text) {
    std::vector<unsigned long> numbers;
    size_t at = 0;
    for (;;) {
        size_t stop = text.find('.', at);
        // The last component runs to the end, so "1..2" gives {1, 0, 2} and "" gives {0}.
        if (stop == std::string::npos) stop = text.size();
        unsigned long value = 0;
        // Digits stop at the first non-digit, so "2a" gives 2; a value that would pass ULONG_MAX
        // stays at ULONG_MAX instead of wrapping.
        for (size_t i = at; i < stop && text[i] >= '0' && text[i] <= '9'; ++i) {
            unsigned digit = static_cast<unsigned>(text[i] - '0');
            value = value > (ULONG_MAX - digit) / 10 ? ULONG_MAX : value * 10 + digit;
        }
        numbers.push_back(value);
        if (stop == text.size()) break;
        at = stop + 1;
    }
    return numbers;
}

bool HasVersion(const std::string& text) {
    if (text.empty() || text == kNoVersionText) return false;
    for (unsigned long n : VersionNumbers(text))
        if (n > 0) return true;
    return false;
}

}  // namespace

bool VersionIsHigher(const std::string& candidate, const std::string& current) {
    if (!HasVersion(candidate)) return false;
    if (!HasVersion(current)) return true;
    std::vector<unsigned long> a = VersionNumbers(candidate);
    std::vector<unsigned long> b = VersionNumbers(current);
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        unsigned long x = i < a.size() ? a[i] : 0;
        unsigned long y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

bool GetFileMd5(const std::string& path, std::string& digest) {
    RegularFile file(path);
    return file && GetMd5Of(file, digest);
}

std::string HexLower(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // High nibble first, so byte 0xA5 gives "a5"; a 16-byte MD5 gives 32 digits.
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

namespace versionblock {

namespace {

uint16_t U16(const std::string& b, size_t at) {
    // Little-endian: bytes 34 12 give 0x1234; the caller must keep at + 1 inside `b`.
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 (static_cast<unsigned char>(b[at + 1]) << 8));
}

size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

struct Node {
    size_t begin, end;  // the node's bytes
    std::u16string key;
    // Where the value starts and how many bytes it has, both clamped inside the node.
    size_t valueAt, valueBytes;
    size_t childrenAt;
};

// Parses the node at `at`, bounded by `limit`. False on a malformed block.
bool ParseNode(const std::string& b, size_t at, size_t limit, Node* n) {
    if (at + 6 > limit) return false;
    // The header's three 16-bit words: total length, value length and type (1 for text).
    size_t length = U16(b, at), valueLength = U16(b, at + 2), type = U16(b, at + 4);
    // A length under 6 cannot hold the header, and a zero length would leave a sibling walk stuck
    // at the same offset.
    if (length < 6 || at + length > limit) return false;
    n->begin = at;
    n->end = at + length;
    n->key.clear();
    size_t p = at + 6;
    for (;; p += 2) {
        // A key with no NUL unit before the node's end makes the block malformed.
        if (p + 2 > n->end) return false;
        char16_t c = U16(b, p);
        if (c == 0) break;
        n->key.push_back(c);
    }
    n->valueAt = Align4(p + 2);
    // Text values count UTF-16 units, so a length of 5 means 10 bytes.
    n->valueBytes = type == 1 ? valueLength * 2 : valueLength;
    if (n->valueAt > n->end) n->valueAt = n->end;
    // Clamping keeps a value that claims too many bytes from reaching past its node.
    if (n->valueAt + n->valueBytes > n->end) n->valueBytes = n->end - n->valueAt;
    n->childrenAt = Align4(n->valueAt + n->valueBytes);
    return true;
}

bool KeyEquals(const std::u16string& key, const std::string& name) {
    return EqualsIgnoreCase(Utf16ToUtf8(key), name);
}

}  // namespace

std::optional<std::string> QueryValue(const std::string& block, const std::string& subBlock) {
    Node node{};
    if (!ParseNode(block, 0, block.size(), &node)) return std::nullopt;
    size_t start = 0;
    // Empty names, from the leading backslash or doubled ones, are skipped, so an empty path or a
    // lone backslash yields the root's own value.
    while (start < subBlock.size()) {
        size_t stop = subBlock.find('\\', start);
        if (stop == std::string::npos) stop = subBlock.size();
        std::string name = subBlock.substr(start, stop - start);
        start = stop + 1;
        if (name.empty()) continue;
        bool found = false;
        // Children are searched in order and the first case-insensitive match wins; a malformed
        // child ends the search as not found.
        for (size_t at = node.childrenAt; at + 6 <= node.end;) {
            Node child{};
            if (!ParseNode(block, at, node.end, &child)) break;
            if (KeyEquals(child.key, name)) {
                node = child;
                found = true;
                break;
            }
            at = Align4(child.end);
        }
        if (!found) return std::nullopt;
    }
    std::string value = block.substr(node.valueAt, node.valueBytes);
    // Text values end with a NUL unit, which is not part of the text.
    if (U16(block, node.begin + 4) == 1) {
        size_t units = value.size() / 2;
        size_t len = 0;
        while (len < units && U16(value, len * 2) != 0) ++len;
        value.resize(len * 2);
    }
    return value;
}

std::string FileVersionText(const std::string& block) {
    std::optional<std::string> table = QueryValue(block, "\\VarFileInfo\\Translation");
    // Each table entry is 4 bytes, a language and a code page; fewer than 4 means an empty result.
    if (!table || table->size() < 4) return std::string();
    std::string text;
    for (size_t at = 0; at + 4 <= table->size(); at += 4) {
        std::string sub =
            Format("\\StringFileInfo\\%04x%04x\\FileVersion", U16(*table, at), U16(*table, at + 2));
        std::optional<std::string> value = QueryValue(block, sub);
        // Translations without a FileVersion are skipped; the rest are joined with no separator.
        if (!value) continue;
        std::u16string wide;
        for (size_t i = 0; i + 1 < value->size(); i += 2) wide.push_back(U16(*value, i));
        text += Utf16ToUtf8(wide);
    }
    return text;
}

}  // namespace versionblock

std::optional<std::string> ElfSection(uint64_t imageSize, const ImageReader& read,
                                      const std::string& name) {
    auto readAt = [&](uint64_t offset, size_t size) -> std::optional<std::string> {
        // Ranges over 64 MiB or outside the image are refused; comparing size with imageSize -
        // offset keeps offset + size from overflowing.
        if (size > (64u << 20) || offset > imageSize || size > imageSize - offset)
            return std::nullopt;
        return read(offset, size);
    };
    auto header = readAt(0, 64);
    // 64-bit little-endian ELF only: the editions are built for x86-64.
    if (!header ||
        header->compare(0, 4,
                        "\x7f"
                        "ELF") != 0 ||
        (*header)[4] != 2 || (*header)[5] != 1)
        return std::nullopt;
    auto u16 = [](const std::string& b, size_t at) {
        uint16_t v;
        std::memcpy(&v, b.data() + at, 2);
        return v;
    };
    auto u64 = [](const std::string& b, size_t at) {
        uint64_t v;
        std::memcpy(&v, b.data() + at, 8);
        return v;
    };
    // ELF64 header fields: section table offset at 0x28, then entry size, entry count and the
    // index of the section-name table.
    uint64_t shoff = u64(*header, 0x28);
    uint16_t shentsize = u16(*header, 0x3A), shnum = u16(*header, 0x3C),
             shstrndx = u16(*header, 0x3E);
    // Entries under 64 bytes could not hold the offset and size read at 0x18 and 0x20; a
    // name-table index past the count also fails.
    if (shoff == 0 || shentsize < 64 || shstrndx >= shnum) return std::nullopt;
    auto sections = readAt(shoff, static_cast<size_t>(shentsize) * shnum);
    if (!sections) return std::nullopt;
    auto section = [&](size_t i, size_t field) { return u64(*sections, i * shentsize + field); };
    auto names = readAt(section(shstrndx, 0x18), static_cast<size_t>(section(shstrndx, 0x20)));
    if (!names) return std::nullopt;
    for (size_t i = 0; i < shnum; ++i) {
        uint32_t nameAt;
        // Each entry starts with its 32-bit name offset; the first section whose name matches is
        // returned.
        std::memcpy(&nameAt, sections->data() + i * shentsize, 4);
        if (nameAt >= names->size() || std::strcmp(names->c_str() + nameAt, name.c_str()) != 0)
            continue;
        return readAt(section(i, 0x18), static_cast<size_t>(section(i, 0x20)));
    }
    return std::nullopt;
}

std::optional<std::string> ReadElfSection(ByteReader& file, const std::string& name) {
    auto read = [&file](uint64_t offset, size_t size) -> std::optional<std::string> {
        std::string buf(size, '\0');
        if (!ReadExactly(file, offset, buf.data(), size)) return std::nullopt;
        return std::optional<std::string>(std::move(buf));
    };
    return ElfSection(file.Size(), read, name);
}

std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name) {
    RegularFile file(path);
    if (!file) return std::nullopt;
    return ReadElfSection(file, name);
}

std::string ElfFileVersionText(ByteReader& file) {
    std::optional<std::string> block = ReadElfSection(file, ".qelmar_version");
    // A missing or empty section means no version block; a section without a translation table
    // still gives "".
    if (!block || block->empty()) return kNoVersionText;
    return versionblock::FileVersionText(*block);
}

std::optional<std::string> ElfSectionOf(const std::string& image, const std::string& name) {
    auto read = [&image](uint64_t offset, size_t size) -> std::optional<std::string> {
        return image.substr(static_cast<size_t>(offset), size);
    };
    return ElfSection(image.size(), read, name);
}

}  // namespace qelmar
