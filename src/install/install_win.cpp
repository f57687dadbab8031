#include <windows.h>

#include "base/winstr.h"
#include "install/install.h"

namespace qelmar {

// The roaming application data folder always exists on Windows.
bool CreateUserFolderPath(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFileContents(const std::string& from, const std::string& to) {
    return CopyFileW(Widen(from).c_str(), Widen(to).c_str(), TRUE) != 0;
}

}  // namespace qelmar
