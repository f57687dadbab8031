// File steps of the download and the hand-over that differ between the editions. Error
// codes are the Windows system codes on both editions (the Linux edition maps errno), so
// the update log reads the same everywhere.
#pragma once

#include <memory>
#include <string>

namespace qelmar {

// Opens the file for writing, creating it empty when missing and keeping its content,
// and returns its length; -1 when it cannot be opened.
long long OpenedFileLength(const std::string& path);

// A file written at its end, piece by piece; opened with no sharing.
class AppendFile {
public:
    AppendFile();
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    bool Open(const std::string& path);  // create-or-keep, then move to the end
    // Writes all bytes; false with the system's text in `error` when it cannot.
    bool Write(const char* data, std::size_t size, std::string* error);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Copies `from` into a new file `to` (which must not exist), with the data on disk when
// it returns. 0 or the system's error code.
unsigned long CopyToNewFile(const std::string& from, const std::string& to);

// Renames `from` over `to`, replacing it in one step. 0 or the system's error code.
unsigned long ReplaceByRename(const std::string& from, const std::string& to);

// The code means the file is in use by another process (it may be free a moment later).
bool IsFileInUseError(unsigned long code);

// Lets the downloaded launcher run (Linux: the executable bits; Windows: nothing).
void MakeExecutable(const std::string& path);

}  // namespace qelmar
