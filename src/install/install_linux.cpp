/*
 * Linux versions of the folder and copy helpers. Folders are made with mode 0700, and a copy
 * refuses sources that are not regular files, never overwrites an existing target and then gives
 * the target the source's permission bits.
 */
#include <glib.h>
#include <sys/stat.h>

#include <filesystem>

#include "install/install.h"

namespace qelmar {

bool CreateUserFolderPath(const std::string& path) {
    return g_mkdir_with_parents(path.c_str(), 0700) == 0;
}

bool CopyFileContents(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) return false;
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

}  // namespace qelmar
