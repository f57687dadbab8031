// File helpers over std::filesystem, taking UTF-8 paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qelmar {

inline std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}

bool FileExists(const std::string& path);    // a regular file (or anything not a folder)
bool FolderExists(const std::string& path);  // a folder
bool PathExists(const std::string& path);    // anything
bool CreateFolder(const std::string& path);  // one level; true when it exists afterwards
bool RemoveFile(const std::string& path);    // true when no file is left there

// The bytes of a file that is held open, read at any offset.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual std::uint64_t Size() const = 0;  // when it was opened
    // Reads up to `size` bytes at `offset`: the count read (0 at the end), -1 on an error.
    virtual long long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
};

// A regular file open for reading (platform file). Opening never blocks and never opens
// anything but a regular file: at a folder, a FIFO, a device or a socket, as at a missing
// or unreadable file, the reader stays closed.
class RegularFile : public ByteReader {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile() override;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    explicit operator bool() const;
    std::uint64_t Size() const override;
    long long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

constexpr std::size_t kReadFileMaxBytes = std::size_t{64} << 20;

// The whole content of a regular file of at most `maxBytes`. Anything else (no file, a
// folder, a FIFO, a device, a larger file, a read error) gives nullopt; never blocks.
std::optional<std::string> ReadFileBytes(const std::string& path,
                                         std::size_t maxBytes = kReadFileMaxBytes);

// Reads exactly `size` bytes at `offset`; false when the file ends or fails before.
bool ReadExactly(ByteReader& file, std::uint64_t offset, char* buffer, std::size_t size);

// Whether `path` is a regular file that can be opened for reading and holds at most
// `maxBytes`.
bool IsReadableFileWithin(const std::string& path, std::size_t maxBytes);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames
// it over `path`, so a crash leaves either the old file or the new one, never half.
// A file already at `path` keeps its permissions; a read-only one is left alone (false).
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// Platform: whether the two paths name one folder as the file system sees it: the same
// folder on disk when both are folders (links followed, repeated and trailing separators
// and, on Windows, letter case and drive names as the system takes them); when neither
// is there, the same absolute path once resolved as far as it exists. A file is no folder.
bool SameFolder(const std::string& a, const std::string& b);

// Platform: false when a file at `path` is read-only (a missing file may be written).
bool MayReplaceFile(const std::string& path);

// Platform: writes `bytes` into the new file `tmp` (which must not exist) with the
// permissions of the file at `target` when there is one, and forces them to disk. False,
// with `tmp` possibly left behind, when any step fails.
bool WriteNewFileLike(const std::string& tmp, const std::string& bytes, const std::string& target);

// Renames `from` over `to`, replacing `to` in one step (platform file).
bool RenameOver(const std::string& from, const std::string& to);

// Forces the file's data to disk (platform file). False when it cannot be opened.
bool FlushFileToDisk(const std::string& path);

// A name for a temporary file beside `path`, unique to this process. Temporary files of
// this kind left beside `path` by processes that no longer run (killed in the middle of a
// write) are removed first.
std::string TempSiblingPath(const std::string& path);

}  // namespace qelmar
