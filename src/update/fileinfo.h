// Two facts about files: the MD5 digest and the "FileVersion" text of a launcher.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/fileutil.h"

namespace qelmar {

extern const char kNoVersionText[];  // "None VerSion Supprot"

// Appends the file's MD5 digest (32 lower-case hex digits) to `digest` and returns true;
// on failure leaves `digest` as it was and returns false. Only a regular file is read (see
// RegularFile), never a folder, a device or a pipe, and only as many bytes as it held when
// it was opened.
bool GetFileMd5(const std::string& path, std::string& digest);

// Platform: the same for a file already open: its first file.Size() bytes.
bool GetMd5Of(ByteReader& file, std::string& digest);

// "FileVersion" of every translation of the file's version block, concatenated; "" when
// the file does not exist or the block has no translation table; kNoVersionText when
// the file carries no version block.
std::string GetFileVersionText(const std::string& path);

// Whether the dotted version `candidate` is higher than `current`, component by component
// as numbers (1.0.0.10 > 1.0.0.9, 2.0.0.0 > 1.0.0.10; missing components count as 0). A
// candidate without a usable version (empty, no version block, no number above 0) is never
// higher; a current one without is lower than any candidate that has one.
bool VersionIsHigher(const std::string& candidate, const std::string& current);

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
std::optional<std::string> ReadElfSection(ByteReader& file, const std::string& name);

// The version text of an open launcher file of the Linux edition (its version block lives
// in an ELF section): kNoVersionText when it has none.
std::string ElfFileVersionText(ByteReader& file);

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
