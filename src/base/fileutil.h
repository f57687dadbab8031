// File helpers over std::filesystem, taking UTF-8 paths.
#pragma once

#include <filesystem>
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

std::optional<std::string> ReadFileBytes(const std::string& path);

// Writes the bytes to a temporary file beside `path`, flushes it to disk and renames
// it over `path`, so a crash leaves either the old file or the new one, never half.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// Renames `from` over `to`, replacing `to` in one step (platform file).
bool RenameOver(const std::string& from, const std::string& to);

// Forces the file's data to disk (platform file). False when it cannot be opened.
bool FlushFileToDisk(const std::string& path);

// A name for a temporary file beside `path`, unique to this process. Temporary files of
// this kind left beside `path` by processes that no longer run (killed in the middle of a
// write) are removed first.
std::string TempSiblingPath(const std::string& path);

}  // namespace qelmar
