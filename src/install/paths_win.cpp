/*
 * Looks up the current user's application-data, desktop and start-menu programs folders through
 * the Windows shell. Each folder comes back as narrow text, or as the empty string when the shell
 * cannot supply it.
 */
#include <windows.h>
#include <shlobj.h>

#include "base/winstr.h"
#include "install/paths.h"

namespace qelmar {

const char kPathSeparator = '\\';
const char kShortcutExtension[] = ".lnk";

namespace {

std::string SpecialFolder(int csidl) {
    LPITEMIDLIST items = nullptr;
    // A failed or null lookup returns before anything needs freeing.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return std::string();
    wchar_t buf[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(items, buf);
    // The item list is freed only after its path has been copied into buf.
    CoTaskMemFree(items);
    return ok ? Narrow(buf) : std::string();
}

}  // namespace

std::string AppDataFolder() {
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return std::string();
    return Narrow(buf);
}

std::string DesktopFolder() { return SpecialFolder(CSIDL_DESKTOP); }
std::string ProgramsFolder() { return SpecialFolder(CSIDL_PROGRAMS); }

}  // namespace qelmar
