#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>

#include "base/fileutil.h"
#include "base/winhandle.h"
#include "base/winstr.h"
#include "install/shortcut.h"

namespace qelmar {

namespace {

// The link object needs COM on this thread. The launcher's UI thread already has it;
// any other caller gets it for the duration of the call.
class ComApartment {
public:
    ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (entered_) CoUninitialize();
    }

private:
    bool entered_;
};

}  // namespace

bool CreateShortcut(const std::string& target, const std::string& arguments,
                    const std::string& folder, const std::string& linkName, bool withIcon) {
    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                Out(link))))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, Out(file)))) return false;

    link->SetPath(Widen(target).c_str());
    link->SetArguments(Widen(arguments).c_str());
    link->SetDescription(L"");
    if (withIcon) link->SetIconLocation(Widen(ShortcutIconPath(target)).c_str(), 0);
    link->SetShowCmd(SW_SHOWNORMAL);

    // Saved beside its place and moved over it, so a shortcut is never half written.
    const std::string path = folder + "\\" + linkName;
    const std::string tmp = TempSiblingPath(path);
    if (FAILED(file->Save(Widen(tmp).c_str(), TRUE))) {
        RemoveFile(tmp);
        std::fprintf(stderr, "qelmar: shortcut %s not written\n", path.c_str());
        return false;
    }
    if (!RenameOver(tmp, path)) {
        RemoveFile(tmp);
        std::fprintf(stderr, "qelmar: shortcut %s not written\n", path.c_str());
        return false;
    }
    return true;
}

// Windows has no system-wide copy of the launcher with a Start-menu entry of its own.
void HideSystemMenuEntry() {}
void ShowSystemMenuEntry() {}

}  // namespace qelmar
