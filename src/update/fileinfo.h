// Two facts about files: the MD5 digest and the "FileVersion" text of a launcher.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qelmar {

extern const char kNoVersionText[];  // "None VerSion Supprot"

// Appends the file's MD5 digest (32 lower-case hex digits) to `digest` and returns true;
// on failure leaves `digest` as it was and returns false.
bool GetFileMd5(const std::string& path, std::string& digest);

// "FileVersion" of every translation of the file's version block, concatenated; "" when
// the file does not exist or the block has no translation table; kNoVersionText when
// the file carries no version block.
std::string GetFileVersionText(const std::string& path);

std::string HexLower(const unsigned char* bytes, size_t count);

// The version lookups over a version block in its binary layout (VS_VERSIONINFO).
namespace versionblock {

// The value of a sub-block such as "\\VarFileInfo\\Translation" or
// "\\StringFileInfo\\080403a8\\FileVersion" (names match without regard to case): the raw
// value bytes; for text values the UTF-16LE units without the final NUL.
std::optional<std::string> QueryValue(const std::string& block, const std::string& subBlock);

// Steps shared by both editions once the block is in hand: the translation table, then
// the FileVersion of each translation in table order.
std::string FileVersionText(const std::string& block);

}  // namespace versionblock

// The bytes of the named section of an ELF file, if it is one and has that section.
std::optional<std::string> ReadElfSection(const std::string& path, const std::string& name);

// Reads exactly `size` bytes at `offset` of an image, or nothing.
using ImageReader =
    std::function<std::optional<std::string>(std::uint64_t offset, std::size_t size)>;

// The named section of an ELF image of `imageSize` bytes read through `read`, which is
// asked only for ranges inside the image. ReadElfSection reads a file through it;
// ElfSectionOf reads an image held in memory.
std::optional<std::string> ElfSection(std::uint64_t imageSize, const ImageReader& read,
                                      const std::string& name);
std::optional<std::string> ElfSectionOf(const std::string& image, const std::string& name);

}  // namespace qelmar
