/*
 * Binds each HWND to a C++ object through the window's user data. Create passes the object as the
 * creation parameter, and Procedure stores it on WM_NCCREATE, forwards later messages to the
 * virtual OnMessage, and unbinds on WM_NCDESTROY. DestroyNow and the destructor unbind before
 * destroying, so teardown messages get default handling. ModalLoop pumps a nested loop with the
 * owner disabled until End sets its flag. The remaining helpers load icons, start a caption drag
 * and test window ancestry.
 */
#include "widgets/window_win.h"

#include <set>
#include <string>

namespace qelmar {

Window::~Window() { DestroyNow(); }

void Window::DestroyNow() {
    if (!hwnd_) return;
    HWND window = hwnd_;
    // Clearing the user data first means the destroy messages find no object and go to
    // DefWindowProcW, so no virtual call reaches an object already being destructed.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(window);
}

bool Window::RegisterClassOnce(const wchar_t* className, UINT classStyle, HCURSOR cursor) {
    // The set is function-static, so each name is registered at most once per process; a class
    // that already exists counts as success and is remembered too.
    static std::set<std::wstring> registered;
    if (registered.count(className)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = &Window::Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.lpszClassName = className;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registered.insert(className);
    return true;
}

bool Window::Create(const wchar_t* className, DWORD exStyle, DWORD style, const wchar_t* title,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId) {
    // An object already bound to a window refuses a second one. On success hwnd_ was already set
    // inside CreateWindowExW, during WM_NCCREATE.
    if (hwnd_) return false;
    return CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menuOrId,
                           GetModuleHandleW(nullptr), this) != nullptr;
}

LRESULT Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(message, wParam, lParam);
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent before WM_NCCREATE find no user data yet and fall through to DefWindowProcW
    // below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Window*>(create->lpCreateParams);
        if (self) {
            self->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        // The window is unbound before this call, so an override may delete the object; nothing
        // after it touches self.
        self->OnFinalMessage();  // may delete the object
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);  // may delete the object
}

int ModalLoop::Run(HWND owner, const Filter& filter, int quitResult) {
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    running_ = true;
    ended_ = false;
    result_ = quitResult;
    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    while (!ended_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = msg.wParam;
            result_ = quitResult;
            break;
        }
        // On a GetMessageW error the loop stops and answers quitResult, which was set before the
        // loop.
        if (got == -1) break;
        if (filter && filter(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    running_ = false;
    // The owner is enabled again before Run returns, so activation can go back to it when the
    // caller hides the box.
    if (disableOwner) EnableWindow(owner, TRUE);
    // The WM_QUIT this loop consumed is posted again with its exit code, so the outer loop also
    // ends.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return result_;
}

void ModalLoop::End(int result) {
    if (!running_ || ended_) return;
    ended_ = true;
    result_ = result;
    PostMessageW(nullptr, WM_NULL, 0, 0);  // wakes the loop if End came from outside it
}

WindowIcons SetWindowIcons(HWND window, int iconId) {
    WindowIcons icons;
    HINSTANCE module = GetModuleHandleW(nullptr);
    icons.big.reset(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON),
                                                  GetSystemMetrics(SM_CYICON), 0)));
    icons.small.reset(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), 0)));
    if (icons.big)
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big.get()));
    if (icons.small)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small.get()));
    return icons;
}

void BeginWindowDrag(HWND window) {
    // The capture is released first so that the system's move loop can take the mouse.
    ReleaseCapture();
    SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

bool IsSelfOrDescendant(HWND ancestor, HWND window) {
    // A null handle on either side gives false; IsChild also matches deeper descendants, not only
    // direct children.
    return ancestor && window && (window == ancestor || IsChild(ancestor, window));
}

}  // namespace qelmar
