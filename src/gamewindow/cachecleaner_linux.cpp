#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "gamewindow/cachecleaner.h"

namespace qelmar {

EntryKind KindOfEntry(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return EntryKind::File;
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::File;
}

// "Read-only" is an entry its owner may not write to: a folder like that keeps its entries.
void ClearReadOnly(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

int DeleteOneFile(const std::string& path, EntryKind) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void RemoveEmptyFolder(const std::string& path) { ::rmdir(path.c_str()); }

}  // namespace qelmar
