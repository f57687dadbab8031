/*
 * Portable file helpers: existence tests and removal over std::filesystem with errors turned into
 * booleans, size-bounded reads over RegularFile, and the atomic replace. WriteFileAtomically runs
 * in a fixed order. MayReplaceFile refuses read-only targets, TempSiblingPath sweeps temp files of
 * dead processes and names a fresh one, WriteNewFileLike fills and flushes it, and RenameOver
 * swaps it in. On any failure the temp file is removed.
 */
#include "base/fileutil.h"

#include <atomic>

#include "base/process.h"
#include "base/text.h"

namespace qelmar {

namespace fs = std::filesystem;

// Errors count as absent. Anything that exists and is not a folder counts, FIFOs and devices
// included.
bool FileExists(const std::string& path) {
    std::error_code ec;
    auto st = fs::status(FsPath(path), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(FsPath(path), ec);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(FsPath(path), ec);
}

// Judged by the result: a folder that already existed gives true, a file in the way gives false.
bool CreateFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directory(FsPath(path), ec);
    return FolderExists(path);
}

// The remove error is ignored; a path that never existed gives true.
bool RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(FsPath(path), ec);
    return !PathExists(path);
}

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    RegularFile file(path);
    // The size check at open turns away large files before any read. The running check below
    // catches growth after opening.
    if (!file || file.Size() > maxBytes) return std::nullopt;
    std::string bytes;
    char piece[64 * 1024];
    for (;;) {
        const long long n = file.ReadAt(bytes.size(), piece, sizeof(piece));
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        // The file may have grown since it was opened.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) return std::nullopt;
        bytes.append(piece, static_cast<std::size_t>(n));
    }
}

// A short read only moves the offset on. A zero or negative read before `size` bytes are in gives
// false, with the buffer partly filled.
bool ReadExactly(ByteReader& file, std::uint64_t offset, char* buffer, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const long long n = file.ReadAt(offset + done, buffer + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool IsReadableFileWithin(const std::string& path, std::size_t maxBytes) {
    RegularFile file(path);
    return file && file.Size() <= maxBytes;
}

namespace {

// The id of the process that made `name` as a temporary file for `target` ("<target>.tmp-
// <pid>-<n>"), or 0 when the name is not one.
unsigned long TempFileOwner(const std::string& name, const std::string& target) {
    const std::string prefix = target + ".tmp-";
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    unsigned long pid = 0;
    size_t i = prefix.size(), digits = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 10; ++i, ++digits)
        pid = pid * 10 + static_cast<unsigned long>(name[i] - '0');
    // For target "cfg" and name "cfg.tmp-4312-7": the digits give 4312, then '-' and the all-digit
    // "7" follow, so 4312. "cfg.tmp-4312", "cfg.tmp--7" and "cfg.tmp-4312-7x" give 0. An eleventh
    // digit lands where '-' is expected, so it gives 0 too.
    if (digits == 0 || i >= name.size() || name[i] != '-' || i + 1 == name.size()) return 0;
    for (++i; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    return pid;
}

void RemoveStaleTempSiblings(const std::string& path) {
    const fs::path target = FsPath(path);
    const std::string targetName = target.filename().u8string();
    if (targetName.empty()) return;
    std::error_code ec;
    fs::directory_iterator it(target.has_parent_path() ? target.parent_path() : fs::path("."), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const unsigned long owner = TempFileOwner(it->path().filename().u8string(), targetName);
        // This process's own names are kept, since another write here may be using one, as are
        // those of running processes. Only regular files are removed.
        if (owner == 0 || owner == CurrentProcessId() || ProcessIsRunning(owner)) continue;
        std::error_code typeError;
        if (it->is_regular_file(typeError)) RemoveFile(it->path().u8string());
    }
}

}  // namespace

std::string TempSiblingPath(const std::string& path) {
    RemoveStaleTempSiblings(path);
    // Static and atomic, so two writes in one process, even on different threads, get different
    // names.
    static std::atomic<unsigned> counter{0};
    return Format("%s.tmp-%lu-%u", path.c_str(), static_cast<unsigned long>(CurrentProcessId()),
                  counter++);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    if (!MayReplaceFile(path)) return false;
    const std::string tmp = TempSiblingPath(path);
    // The rename comes only after a flushed, complete write, so the target is never replaced by a
    // partial file.
    if (!WriteNewFileLike(tmp, bytes, path) || !RenameOver(tmp, path)) {
        RemoveFile(tmp);
        return false;
    }
    return true;
}

}  // namespace qelmar
