// The tray icon on Windows: Shell_NotifyIcon on a hidden top-level window of its own. The
// window is top-level (not message-only) because only top-level windows get the shell's
// "TaskbarCreated" broadcast, after which the icon is added again.
#include <windows.h>

#include <shellapi.h>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "gamewindow/trayicon.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

constexpr UINT kMsgTrayNotify = WM_USER + 1;
const wchar_t kTrayClass[] = L"QelmarTrayIcon";

// The window of the icon that is up, for a menu shown without a window of the caller's.
HWND g_liveIconWindow = nullptr;

}  // namespace

struct CTrayIcon::Impl : public Window {
    Notify notify;
    NOTIFYICONDATAW data{};
    UniqueIcon icon;
    bool shown = false;
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMsgTrayNotify) {
            const UINT mouse = LOWORD(lParam);
            TrayMouse event = mouse == WM_LBUTTONDOWN ? TrayMouse::LeftDown
                              : mouse == WM_RBUTTONUP ? TrayMouse::RightUp
                                                      : TrayMouse::Other;
            if (event != TrayMouse::Other && notify) {
                POINT cursor{};
                GetCursorPos(&cursor);
                auto call = notify;  // the handler may end the icon, this object with it
                call(event, cursor.x, cursor.y);
            }
            return 0;
        }
        if (message == taskbarCreated && taskbarCreated != 0) {
            // The shell started anew and knows no icons: add ours again.
            if (shown) Shell_NotifyIconW(NIM_ADD, &data);
            return 0;
        }
        return Default(message, wParam, lParam);
    }
};

CTrayIcon::CTrayIcon() : impl_(new Impl) {}

CTrayIcon::~CTrayIcon() { RemoveTrayIcon(); }

// `window` is the game window; the callbacks go to `notify`, so it is not needed here.
void CTrayIcon::AddTrayIcon(const std::string& tip, void*, Notify notify) {
    RemoveTrayIcon();
    impl_->notify = std::move(notify);
    if (!impl_->Handle() && Window::RegisterClassOnce(kTrayClass))
        impl_->Create(kTrayClass, WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0, 0, nullptr);
    if (!impl_->icon)
        impl_->icon.reset(static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kGameIconId), IMAGE_ICON,
                       GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));

    NOTIFYICONDATAW& d = impl_->data;
    d = NOTIFYICONDATAW{};
    d.cbSize = sizeof(d);
    d.hWnd = impl_->Handle();
    d.uID = 0;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = kMsgTrayNotify;
    d.hIcon = impl_->icon.get();
    std::wstring text = Widen(TrayTipText(tip));
    text.copy(d.szTip, sizeof(d.szTip) / sizeof(d.szTip[0]) - 1);
    if (d.hWnd) Shell_NotifyIconW(NIM_ADD, &d);
    impl_->shown = d.hWnd != nullptr;
    if (d.hWnd) g_liveIconWindow = d.hWnd;
    added_ = true;  // whatever the shell made of it
}

void CTrayIcon::RemoveTrayIcon() {
    if (!added_) return;
    if (impl_->shown) Shell_NotifyIconW(NIM_DELETE, &impl_->data);
    impl_->shown = false;
    if (g_liveIconWindow == impl_->Handle()) g_liveIconWindow = nullptr;
    added_ = false;
}

void CTrayIcon::ShowMenu(void* window, int x, int y, std::function<void(int command)> onCommand) {
    HWND owner = window ? static_cast<HWND>(window) : g_liveIconWindow;
    // With neither, a hidden window of the icon's kind serves for this showing.
    Window spare;
    if (!owner && Window::RegisterClassOnce(kTrayClass)) {
        spare.Create(kTrayClass, WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0, 0, nullptr);
        owner = spare.Handle();
    }
    if (!owner) return;

    // Made anew for every showing.
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    for (const TrayMenuItem& item : TrayMenuItems())
        AppendMenuW(menu.get(), MF_STRING, static_cast<UINT_PTR>(item.command),
                    Widen(item.text).c_str());

    // In the foreground, so that the menu closes when the player clicks elsewhere.
    SetForegroundWindow(owner);
    const int chosen = static_cast<int>(TrackPopupMenu(
        menu.get(), TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, owner, nullptr));
    // Lets the owner's queue move on, so that the next showing opens at the first click.
    PostMessageW(owner, WM_NULL, 0, 0);
    menu.reset();
    // Delivered after the menu has gone, like a command of the window.
    if (chosen != 0 && onCommand) onCommand(chosen);
}

}  // namespace qelmar
