// Global hotkeys on Windows: RegisterHotKey on a hidden window of their own, whose WM_HOTKEY
// goes to onHotkey. Windows refuses a combination that is already registered, by another
// program or by an earlier registration here; that refusal is the answer.
#include <windows.h>

#include <set>

#include "gamewindow/globalhotkeys.h"
#include "widgets/window_win.h"

namespace qelmar {

static_assert(kModAlt == MOD_ALT && kModControl == MOD_CONTROL && kModShift == MOD_SHIFT,
              "hotkey modifiers carry the Windows values");

namespace {
const wchar_t kHotkeyClass[] = L"QelmarGlobalHotkeys";
}  // namespace

struct GlobalHotkeys::Impl : public Window {
    std::function<void(int)> onHotkey;
    std::set<int> registered;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_HOTKEY) {
            const int id = static_cast<int>(wParam);
            if (registered.count(id) && onHotkey) onHotkey(id);
            return 0;
        }
        return Default(message, wParam, lParam);
    }
};

GlobalHotkeys::GlobalHotkeys(std::function<void(int id)> onHotkey) : impl_(new Impl) {
    impl_->onHotkey = std::move(onHotkey);
    // A message-only window: hotkeys are posted to the window that registered them.
    if (Window::RegisterClassOnce(kHotkeyClass))
        impl_->Create(kHotkeyClass, 0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE);
}

GlobalHotkeys::~GlobalHotkeys() {
    for (int id : impl_->registered) UnregisterHotKey(impl_->Handle(), id);
}

bool GlobalHotkeys::RegisterHotkey(int id, std::uint32_t modifiers, std::uint32_t key) {
    if (!impl_->Handle()) return false;
    // An identifier names one combination: a new one replaces the old.
    UnregisterHotkey(id);
    if (!RegisterHotKey(impl_->Handle(), id, modifiers, key)) return false;
    impl_->registered.insert(id);
    return true;
}

void GlobalHotkeys::UnregisterHotkey(int id) {
    if (impl_->registered.erase(id)) UnregisterHotKey(impl_->Handle(), id);
}

}  // namespace qelmar
