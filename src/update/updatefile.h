// File steps of the download and the hand-over that differ between the editions. Error
// codes are the Windows system codes on both editions (the Linux edition maps errno), so
// the update log reads the same everywhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/fileutil.h"

namespace qelmar {

// Makes a new folder named `prefix` followed by a few characters of its own inside
// `parent`, private to the user (Linux: mode 0700 from the start) and never one that was
// there before. Its path, or "" when none can be made.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

// The downloaded launcher, held open from the moment it is created until it has been
// started, so that what is checked is what runs: a file put in its place afterwards is
// neither checked nor started.
class DownloadedLauncher : public ByteReader {
public:
    DownloadedLauncher();
    ~DownloadedLauncher() override;
    DownloadedLauncher(const DownloadedLauncher&) = delete;
    DownloadedLauncher& operator=(const DownloadedLauncher&) = delete;

    // Creates the file: a new one (nothing may be there, a link included), private to the
    // user, open for writing.
    bool Create(const std::string& path);
    explicit operator bool() const;
    const std::string& Path() const;

    // Appends all bytes; false with the system's text in `error` when it cannot.
    bool Write(const char* data, std::size_t size, std::string* error);

    // Ends the writing: from now on the file is held open for reading only, and on Windows
    // no one else may write, rename or delete it while it is held. False when it cannot be
    // held that way (then it is closed).
    bool Seal();

    std::uint64_t Size() const override;
    long long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override;

    // The version text of the held file (see GetFileVersionText).
    std::string VersionText();

    // Starts exactly the held file (after Seal) as a new process with `words` as its
    // command line, as StartProcess does, and does not wait for it. False when it did not
    // start.
    bool Start(const std::vector<std::string>& words);

    // Closes the file and deletes it (the path it was created at).
    void Discard();
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The running program's own file as it was started, held open for reading: on Linux the
// image the kernel runs, whatever has since been put at its path; on Windows the program's
// path, held so that no one can write, rename or delete it while it is read.
std::unique_ptr<ByteReader> OpenRunningImage();

// Copies the bytes of `from` into a new file `to` (which must not exist) that can be run,
// with the data on disk when it returns. 0 or the system's error code.
unsigned long CopyToNewFile(ByteReader& from, const std::string& to);

// Renames `from` over `to`, replacing it in one step. 0 or the system's error code.
unsigned long ReplaceByRename(const std::string& from, const std::string& to);

// The code means the file is in use by another process (it may be free a moment later).
bool IsFileInUseError(unsigned long code);

}  // namespace qelmar
