/*
 * Windows versions of the cleaner's entry helpers, built on file attributes and the wide-character
 * API, each path widened from the program's narrow string.
 */
#include <windows.h>

#include "base/winstr.h"
#include "gamewindow/cachecleaner.h"

namespace qelmar {

EntryKind KindOfEntry(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    // Unreadable attributes count as a plain file, so deletion is still tried.
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::File;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;  // junction, link
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

void ClearReadOnly(const std::string& path) {
    std::wstring w = Widen(path);
    DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

int DeleteOneFile(const std::string& path, EntryKind kind) {
    std::wstring w = Widen(path);
    if (DeleteFileW(w.c_str())) return 0;
    // Taken before the second attempt, so a link that neither call removes reports DeleteFileW's
    // error.
    DWORD error = GetLastError();
    // A junction or folder link goes with RemoveDirectory, which leaves its target alone.
    if (kind == EntryKind::Link && RemoveDirectoryW(w.c_str())) return 0;
    return static_cast<int>(error);
}

void RemoveEmptyFolder(const std::string& path) { RemoveDirectoryW(Widen(path).c_str()); }

}  // namespace qelmar
