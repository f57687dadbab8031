/*
 * Opens folders and walks them by handle, not by path. An OpenFolder holds one folder handle
 * shared for reading and writing but not for deleting, so while it is held the folder cannot be
 * renamed or removed. OpenChild and RemoveEntry open entries through NtOpenFile relative to that
 * handle with FILE_OPEN_REPARSE_POINT, so a link is handled as itself. OpenChild rejects any
 * reparse point, so a walk made only of OpenChild calls never passes through a link. List reads
 * the entries in 64 KiB batches, and RemoveEntry marks an entry for deletion after clearing its
 * read-only bit. An OpenFolder whose path was not a folder stays empty, and every method then
 * fails.
 */
#include <windows.h>
// after windows.h
#include <winternl.h>

#include <vector>

#include "base/folder.h"
#include "base/winstr.h"

namespace qelmar {

namespace {

// Opens the entry `name` of the folder `parent` by the folder's handle (no path is looked up
// again), with FILE_OPEN_REPARSE_POINT: a link is opened as itself, never followed.
UniqueHandle OpenRelative(HANDLE parent, const std::string& name, ACCESS_MASK access, ULONG share,
                          ULONG options, DWORD* error) {
    // UNICODE_STRING counts bytes, not characters, and has no terminating NUL: "ab" gives Length
    // 4.
    std::wstring wide = Widen(name);
    UNICODE_STRING text;
    text.Buffer = wide.data();
    text.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // The parent handle is the root directory, so `name` is resolved inside it.
    // OBJ_CASE_INSENSITIVE matches names without regard to case, as Win32 paths do.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // FILE_SYNCHRONOUS_IO_NONALERT needs SYNCHRONIZE access, so that right is always added.
    // FILE_OPEN_FOR_BACKUP_INTENT lets a directory be opened at all.
    const NTSTATUS status =
        NtOpenFile(&handle, access | SYNCHRONIZE, &attributes, &io, share,
                   options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                       FILE_SYNCHRONOUS_IO_NONALERT);
    // Negative NTSTATUS values are errors. They are mapped to Win32 codes, so callers see the same
    // kind of code that GetLastError gives.
    if (status < 0) {
        *error = RtlNtStatusToDosError(status);
        return UniqueHandle();
    }
    *error = 0;
    return UniqueHandle(handle);
}

// Any failure yields INVALID_FILE_ATTRIBUTES, which every caller treats as unusable.
DWORD AttributesOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes
                                                     : INVALID_FILE_ATTRIBUTES;
}

// Does nothing when the attributes are unknown or not read-only. The SetFileInformationByHandle
// result is ignored.
void ClearReadOnly(HANDLE handle, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return;
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    // Attributes of 0 would leave them unchanged, so a plain read-only entry (0x1) is set to
    // FILE_ATTRIBUTE_NORMAL (0x80) instead.
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
}

// Held open, a folder cannot be renamed, removed or replaced by a link.
constexpr ULONG kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// FILE_WRITE_ATTRIBUTES is included so that OpenChild can clear read-only on the folder it opens.
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

}  // namespace

// An empty handle means the open failed; every method checks for it.
struct OpenFolder::Impl {
    UniqueHandle folder;
};

OpenFolder::OpenFolder() : impl_(std::make_unique<Impl>()) {}

OpenFolder::OpenFolder(const std::string& path) : OpenFolder() {
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    UniqueHandle folder(CreateFileW(Widen(path).c_str(), kFolderAccess | SYNCHRONIZE, kHoldShare,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const DWORD attributes = folder ? AttributesOf(folder.get()) : INVALID_FILE_ATTRIBUTES;
    // A plain file at `path` is closed here, which leaves the object empty.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        impl_->folder = std::move(folder);
}

OpenFolder::~OpenFolder() = default;

OpenFolder::operator bool() const { return impl_->folder.valid(); }

// Returns true once the whole folder has been read. Any other failure returns false and leaves the
// entries read so far. The "." and ".." entries are never reported.
bool OpenFolder::List(std::vector<FolderEntry>* entries) {
    entries->clear();
    if (!impl_->folder) return false;
    std::vector<unsigned char> buffer(64 * 1024);
    // The restart class is used for the first call, so listing begins at the first entry even if
    // this handle was listed before. Later calls continue from there.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(impl_->folder.get(), kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size())))
            return GetLastError() == ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            // FileNameLength is in bytes and the name is not NUL-terminated.
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                EntryKind entryKind = EntryKind::File;
                // A reparse point is reported as Link even when it is also a directory, so a
                // junction never counts as a Folder.
                if (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    entryKind = EntryKind::Link;
                else if (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    entryKind = EntryKind::Folder;
                entries->push_back(FolderEntry{Narrow(name), entryKind});
            }
            // A NextEntryOffset of 0 marks the last record in this buffer.
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
}

// Returns null on any failure, and the error is dropped. FILE_DIRECTORY_FILE makes the open fail
// on a file. Because the link itself is opened, a reparse point is refused by its attributes.
std::unique_ptr<OpenFolder> OpenFolder::OpenChild(const std::string& name) {
    if (!impl_->folder) return nullptr;
    DWORD error = 0;
    UniqueHandle handle = OpenRelative(impl_->folder.get(), name, kFolderAccess, kHoldShare,
                                       FILE_DIRECTORY_FILE, &error);
    if (!handle) return nullptr;
    const DWORD attributes = AttributesOf(handle.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return nullptr;
    ClearReadOnly(handle.get(), attributes);
    std::unique_ptr<OpenFolder> child(new OpenFolder());
    child->impl_->folder = std::move(handle);
    return child;
}

// Returns 0 on success, otherwise a Win32 error code. FILE_SHARE_DELETE lets the open succeed
// while others hold the entry. With `folder` true, a file of that name fails to open. With
// FILE_OPEN_REPARSE_POINT, a link itself is removed and its target is left alone.
int OpenFolder::RemoveEntry(const std::string& name, bool folder) {
    if (!impl_->folder) return ERROR_INVALID_HANDLE;
    DWORD error = 0;
    UniqueHandle handle = OpenRelative(impl_->folder.get(), name,
                                       DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       folder ? FILE_DIRECTORY_FILE : 0, &error);
    if (!handle) return static_cast<int>(error);
    // Deletion is refused on a read-only entry, so its read-only bit is cleared first.
    ClearReadOnly(handle.get(), AttributesOf(handle.get()));
    FILE_DISPOSITION_INFO dispose{TRUE};
    // The entry is only marked here; if the system refuses the mark, that error code is returned.
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &dispose, sizeof(dispose)))
        return static_cast<int>(GetLastError());
    return 0;  // gone when the handle closes
}

}  // namespace qelmar
