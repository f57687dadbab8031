/*
 * Windows side of the platform file helpers, working on widened paths. RegularFile checks the
 * path's attributes before opening and the handle's type and attributes after, then reads by
 * explicit offset. SameFolder compares volume serial and file index of folders opened with backup
 * semantics. When neither path exists, it compares full path texts ignoring case. MayReplaceFile,
 * WriteNewFileLike, RenameOver and FlushFileToDisk are the Windows half of the atomic write.
 */
#include <windows.h>

#include "base/fileutil.h"
#include "base/winstr.h"

namespace qelmar {

// The handle is set only when every check in the constructor passed. The size is taken once then,
// and Size() keeps reporting it even if the file grows.
struct RegularFile::Impl {
    UniqueHandle file;
    std::uint64_t size = 0;
};

RegularFile::RegularFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    const std::wstring wide = Widen(path);
    // The type is looked at before anything is opened: a folder, a device or a pipe name
    // is never read.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A missing path, a folder or a device name stops here, before anything is opened.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return;
    // Sharing read, write and delete lets other processes keep writing, renaming or deleting the
    // file while it is read.
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // FILE_TYPE_DISK turns away consoles, pipes and character devices that passed the attribute
    // test. The folder bit is checked again on the handle in case the path changed between the two
    // looks.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    // The size comes in two 32-bit halves: high 1 and low 16 give 4294967312 bytes.
    impl_->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    impl_->file = std::move(file);
}

RegularFile::~RegularFile() = default;

RegularFile::operator bool() const { return impl_->file.valid(); }

std::uint64_t RegularFile::Size() const { return impl_->size; }

long long RegularFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    if (!impl_->file) return -1;
    OVERLAPPED at{};
    // The OVERLAPPED structure carries the position for this read, so no seek is needed. The
    // 64-bit offset is split into its low and high 32 bits.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    // ReadFile takes a DWORD count, so one call asks for at most 0x40000000 bytes. A larger
    // request comes back short, and ReadExactly loops over that.
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(impl_->file.get(), buffer, want, &read, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return read;
}

namespace {

// The volume serial number and the 64-bit file index together identify one folder.
struct FolderId {
    DWORD volume = 0, high = 0, low = 0;
};

// The identity of the folder at `path` (links and junctions followed); false when there is
// no folder.
bool IdOfFolder(const std::wstring& path, FolderId* id) {
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened. Without
    // FILE_FLAG_OPEN_REPARSE_POINT, links and junctions are followed to their target.
    UniqueHandle folder(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || !GetFileInformationByHandle(folder.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    *id = FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// The full path as the system takes it (".", ".." and repeated separators resolved), without
// a trailing separator.
std::wstring FullPathText(const std::wstring& path) {
    // The first call returns the needed length including the terminating null. The second returns
    // the length without it, so the resize drops the null.
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return std::wstring();
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
}

}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const std::wstring wa = Widen(a), wb = Widen(b);
    FolderId ia, ib;
    const bool folderA = IdOfFolder(wa, &ia), folderB = IdOfFolder(wb, &ib);
    // When either path is a folder, both must be, with the same volume and index. A folder never
    // matches a file or a missing path.
    if (folderA || folderB)
        return folderA && folderB && ia.volume == ib.volume && ia.high == ib.high &&
               ia.low == ib.low;
    // Anything that exists but is no folder, on either side, gives false. Only two missing paths
    // reach the text comparison.
    if (GetFileAttributesW(wa.c_str()) != INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(wb.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const std::wstring fa = FullPathText(wa), fb = FullPathText(wb);
    // TRUE makes the ordinal comparison ignore case.
    return !fa.empty() && CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(),
                                               static_cast<int>(fb.size()), TRUE) == CSTR_EQUAL;
}

bool MayReplaceFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    // Only the read-only attribute is looked at; an existing file without it may be replaced.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool WriteNewFileLike(const std::string& tmp, const std::string& bytes, const std::string&) {
    // CREATE_NEW fails when tmp already exists, and share mode 0 keeps other openers out until the
    // handle closes.
    UniqueHandle file(CreateFileW(Widen(tmp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t left = bytes.size() - done;
        // Writes go in chunks of at most 0x40000000 bytes to fit the DWORD count. A zero-byte
        // write counts as failure, so the loop cannot spin.
        const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, want, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return FlushFileBuffers(file.get()) != 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite `to`. MOVEFILE_WRITE_THROUGH returns only
    // once the move is on disk.
    return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FlushFileToDisk(const std::string& path) {
    // FlushFileBuffers needs write access, so the file is opened for writing although nothing is
    // written.
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    return FlushFileBuffers(file.get()) != 0;
}

}  // namespace qelmar
