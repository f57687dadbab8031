// The Windows edition's window layer: one base class that binds an HWND to its object,
// one modal loop, the window drag, and the skin's colour conversion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "base/winhandle.h"

namespace qelmar {

// 0xRRGGBB as a GDI colour (which stores blue in the high byte).
inline COLORREF ColourRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A window bound to its object from WM_NCCREATE to WM_NCDESTROY. OnMessage sees every
// message in between; after WM_NCDESTROY (or once the object is gone) the window gets the
// default handling only. Deleting the object unbinds it first and then destroys the
// window, so no message reaches a half-destroyed object. An object may delete itself
// inside its own OnMessage, as long as it touches nothing afterwards.
class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Registers `className` (once per process) with this layer's window procedure.
    static bool RegisterClassOnce(const wchar_t* className, UINT classStyle = 0,
                                  HCURSOR cursor = LoadCursor(nullptr, IDC_ARROW));

    // Creates the window; its messages reach OnMessage from WM_NCCREATE on.
    bool Create(const wchar_t* className, DWORD exStyle, DWORD style, const wchar_t* title, int x,
                int y, int width, int height, HWND parent, HMENU menuOrId = nullptr);

    HWND Handle() const { return hwnd_; }
    // Unbinds and destroys the window now (a subclass's destructor calls it first, so that
    // its members are never used by a message once they are gone).
    void DestroyNow();

protected:
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The last message of the window; the object is unbound right after it.
    virtual void OnFinalMessage() {}
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    // Answers WM_PAINT: `paint` draws on the window's paint DC.
    template <typename Paint>
    LRESULT PaintWith(Paint paint) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        paint(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// A nested message loop for a window that runs modally over its owner. Run disables the
// owner, pumps messages until End is called, enables the owner again (before the caller
// hides or destroys the box, so that activation returns to the owner) and answers End's
// result. A WM_QUIT met on the way ends the loop with `quitResult` and is posted again
// for the outer loop. The key filter sees every message first; true means handled.
class ModalLoop {
public:
    using Filter = std::function<bool(MSG&)>;

    int Run(HWND owner, const Filter& filter = nullptr, int quitResult = 0);
    void End(int result);
    bool Running() const { return running_; }

private:
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
};

// The icons a window shows in its corner and on the taskbar, kept as long as the window.
struct WindowIcons {
    UniqueIcon big, small;
};
// Gives `window` icon resource `iconId` at the system's large and small icon sizes.
WindowIcons SetWindowIcons(HWND window, int iconId);

// Starts moving `window` with the mouse, as a press on a caption would.
void BeginWindowDrag(HWND window);

// Whether `window` is `ancestor` or lies inside it.
bool IsSelfOrDescendant(HWND ancestor, HWND window);

}  // namespace qelmar
