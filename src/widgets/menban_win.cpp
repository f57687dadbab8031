// The mask window on Win32: a layered popup owned by the game window, at alpha 229, that
// paints the shade, the spinner and the text off-screen. While it shows it holds the
// keyboard and the mouse, so nothing under it can be used.
#include <windows.h>

#include "base/winstr.h"
#include "install/texts.h"
#include "widgets/menban.h"
#include "widgets/skin_win.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

// Window class name, registered once and shared by every mask window.
const wchar_t kMaskClass[] = L"QelmarMask";

class Win32MaskWindow : public Window, public MaskWindow, public MaskView {
public:
    // model_ only keeps a reference to this view, and OnInitDialog runs after the window exists.
    // The window starts at 1 x 1 at the origin, and SetRect gives it its real place.
    explicit Win32MaskWindow(HWND owner) : model_(*this) {
        RegisterClassOnce(kMaskClass);
        // WS_EX_TOOLWINDOW keeps the popup off the taskbar. Being owned by `owner` keeps it above
        // that window. The cleaning text becomes the title.
        Create(kMaskClass, WS_EX_LAYERED | WS_EX_TOOLWINDOW, WS_POPUP, Widen(text_).c_str(), 0, 0,
               1, 1, owner);
        // A layered window stays invisible until its attributes are set; 229 of 255 is about 90 %
        // opacity.
        if (Handle())
            SetLayeredWindowAttributes(Handle(), 0, static_cast<BYTE>(kMaskAlpha), LWA_ALPHA);
        model_.OnInitDialog();
    }
    ~Win32MaskWindow() override { DestroyNow(); }

    // ---- MaskWindow
    void SetRect(const Rect& r) override {
        // Stored even without a handle, because ClientWidth and ClientHeight read it. For a
        // borderless popup it equals the client size.
        rect_ = r;
        if (Handle())
            SetWindowPos(Handle(), nullptr, r.left, r.top, r.Width(), r.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void Show() override {
        if (!Handle()) return;
        ShowWindow(Handle(), SW_SHOW);
        // Foreground and focus bring the key messages to this window, where OnMessage swallows
        // them.
        SetForegroundWindow(Handle());
        SetFocus(Handle());  // the keys go nowhere while the mask shows
    }
    void Hide() override {
        if (!Handle()) return;
        // Read before hiding, because hiding changes which window is in the foreground.
        const bool hadFocus = GetForegroundWindow() == Handle();
        ShowWindow(Handle(), SW_HIDE);
        HWND owner = GetWindow(Handle(), GW_OWNER);
        // Activation goes back to the owner only if the mask held it. If another application was
        // in front, it stays there.
        if (hadFocus && owner && IsWindowVisible(owner)) SetForegroundWindow(owner);
    }
    void StartTimer(int id, int periodMs) override {
        // With no callback, the timer posts WM_TIMER with `id` in wParam, and OnMessage hands it
        // to model_.OnTimer.
        if (Handle())
            SetTimer(Handle(), static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs), nullptr);
    }
    void StopTimer(int id) override {
        if (Handle()) KillTimer(Handle(), static_cast<UINT_PTR>(id));
    }
    NativeWindow NativeHandle() const override { return Handle(); }

    // ---- MaskView
    int ClientWidth() const override { return rect_.Width(); }
    int ClientHeight() const override { return rect_.Height(); }
    int ImageWidth(int image) const override {
        // Size in bitmap pixels with no scale applied, and 0 when the image is missing.
        Gdiplus::Bitmap* b = PngBitmap(image);
        return b ? static_cast<int>(b->GetWidth()) : 0;
    }
    int ImageHeight(int image) const override {
        Gdiplus::Bitmap* b = PngBitmap(image);
        return b ? static_cast<int>(b->GetHeight()) : 0;
    }
    void RepaintRect(const Rect& r) override {
        // A hidden mask is not repainted. FALSE skips erasing, and UpdateWindow sends WM_PAINT at
        // once instead of waiting for the queue.
        if (!Handle() || !IsWindowVisible(Handle())) return;
        RECT rc{r.left, r.top, r.right, r.bottom};
        InvalidateRect(Handle(), &rc, FALSE);
        UpdateWindow(Handle());
    }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND:
                // Paint covers the whole client area, so erasing first would only flash.
                return 1;
            case WM_PAINT:
                return PaintWith([this](HDC dc) { Paint(dc); });
            case WM_TIMER:
                model_.OnTimer(static_cast<int>(wParam));
                return 0;
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_CHAR:
            case WM_SYSKEYDOWN:
            case WM_SYSCHAR:
                return 0;  // swallowed: nothing acts under the mask
            case WM_CLOSE:
                return 0;  // it goes when the cleaning ends
            default:
                break;
        }
        return Default(message, wParam, lParam);
    }

    // The whole face off-screen, then one copy: white, the shade tiled over it, the current
    // frame of the spinner and the text.
    void Paint(HDC target) {
        RECT rc;
        GetClientRect(Handle(), &rc);
        const int w = rc.right, h = rc.bottom;
        // A zero-sized client area draws nothing, rather than making an empty bitmap.
        if (w <= 0 || h <= 0) return;
        UniqueMemoryDc dc(CreateCompatibleDC(target));
        UniqueBitmap bitmap(CreateCompatibleBitmap(target, w, h));
        if (!dc || !bitmap) return;
        // Destroyed first, so the bitmap is selected out before it and the DC are freed.
        SelectGuard select(dc.get(), bitmap.get());
        // White beneath the shade, as on GTK, so its transparent parts show white.
        PatBlt(dc.get(), 0, 0, w, h, WHITENESS);
        {
            Gdiplus::Graphics graphics(dc.get());
            if (Gdiplus::Bitmap* shade = PngBitmap(kMaskShadeImage)) {
                // A TextureBrush tiles the shade from the client origin.
                Gdiplus::TextureBrush brush(shade);
                graphics.FillRectangle(&brush, 0, 0, w, h);
            }
            if (Gdiplus::Bitmap* frame = PngBitmap(model_.CurrentFrame())) {
                // Laid out from the real client size here, while OnTimer repaints using the size
                // in rect_.
                const Rect r = model_.FrameRect(w, h);
                graphics.DrawImage(frame, r.left, r.top, r.Width(), r.Height());
            }
            DrawSkinText(graphics, text_, CMenbanDlg::TextBox(w, h), kMaskTextStyle);
        }
        // A single copy of the finished face, so the window never shows a half-drawn state.
        BitBlt(target, 0, 0, w, h, dc.get(), 0, 0, SRCCOPY);
    }

    // Initialized before the constructor body, which passes it to Create as the title.
    const std::string text_ = LoadText(kTextCleaningCache);
    CMenbanDlg model_;
    Rect rect_;
};

}  // namespace

std::unique_ptr<MaskWindow> CreateMaskWindow(void* owner) {
    // A null owner gives an unowned popup.
    return std::make_unique<Win32MaskWindow>(static_cast<HWND>(owner));
}

}  // namespace qelmar
