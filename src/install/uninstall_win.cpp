#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "base/winstr.h"
#include "install/paths.h"
#include "install/uninstall.h"

namespace qelmar {

bool TryDeleteLauncherFile(const std::string& launcher) {
    if (DeleteFileW(Widen(launcher).c_str())) return true;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// To the recycle bin where the volume has one. The second uninstall stage has no window
// to own an error box, so the shell is told to show none.
bool ShellDeletePath(const std::string& path) {
    std::wstring from = Widen(path);
    from.append(2, L'\0');  // a list of one item, ended by an empty item
    SHFILEOPSTRUCTW op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.pTo = nullptr;
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

void NotifyPathRemoved(const std::string& path) {
    const std::wstring removed = Widen(path);
    SHChangeNotify(SHCNE_RMDIR | SHCNE_INTERRUPT, SHCNF_PATHW | SHCNF_FLUSH, removed.c_str(),
                   nullptr);
    const std::wstring parent = Widen(FolderOf(path));
    SHChangeNotify(SHCNE_UPDATEDIR | SHCNE_INTERRUPT, SHCNF_PATHW | SHCNF_FLUSH, parent.c_str(),
                   nullptr);
}

}  // namespace qelmar
