// The message box on Win32: a popup owned by the asking window, its face (background
// picture and texts) painted once off-screen and copied on every paint; the three image
// buttons take their background from that face. Modal through the window layer's loop.
#include <windows.h>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "widgets/messagebox.h"
#include "widgets/skin_win.h"
#include "widgets/touchbutton.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

const wchar_t kBoxClass[] = L"QelmarMessageBox";

BoxRect ToBoxRect(const RECT& r) {
    return BoxRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

class MessageBoxWindow : public Window {
public:
    MessageBoxWindow(HWND owner, const std::string& caption, const std::string& text)
        : owner_(owner), caption_(caption), text_(text) {}
    ~MessageBoxWindow() override { DestroyNow(); }

    int Run() {
        if (!RegisterClassOnce(kBoxClass)) return kIdCancel;
        PaintFace();
        const BoxRect place = Placement();
        // Owned by the asking window (no taskbar button of its own then); the caption is
        // its title, so that it can be found by name.
        if (!Create(kBoxClass, owner_ ? 0 : WS_EX_APPWINDOW, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                    Widen(caption_).c_str(), place.x, place.y, kMessageBoxWidth, kMessageBoxHeight,
                    owner_))
            return kIdCancel;
        const MessageBoxLayout layout = LayOutMessageBox();
        auto paintFace = [this](PaintContext dc) { CopyFace(static_cast<HDC>(dc)); };
        auto answer = [this](int id) { loop_.End(id == kIdOk ? kIdOk : kIdCancel); };
        int i = 0;
        for (const MessageBoxButton* b : {&layout.close, &layout.ok, &layout.cancel}) {
            CTouchButton& button = buttons_[i++];
            button.Create(Handle(), b->id, answer, paintFace);
            button.SetWindowPos(b->rect.x, b->rect.y, b->rect.width, b->rect.height);
            button.SetImages(b->normal, b->hover, b->pressed);
            button.Show(true);
        }
        ShowWindow(Handle(), SW_SHOW);
        SetForegroundWindow(Handle());
        SetFocus(Handle());
        const int result = loop_.Run(
            owner_, [this](MSG& msg) { return Filter(msg); }, kIdCancel);
        // The owner is enabled again: hiding the box gives it the activation back.
        ShowWindow(Handle(), SW_HIDE);
        return result;
    }

private:
    // Return answers OK and Escape Cancel, wherever the box's focus is.
    bool Filter(MSG& msg) {
        if (msg.message != WM_KEYDOWN || !IsSelfOrDescendant(Handle(), msg.hwnd)) return false;
        if (msg.wParam == VK_RETURN) {
            loop_.End(kIdOk);
            return true;
        }
        if (msg.wParam == VK_ESCAPE) {
            loop_.End(kIdCancel);
            return true;
        }
        return false;
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT:
                return PaintWith([this](HDC dc) { CopyFace(dc); });
            case WM_NCHITTEST: {
                // The face drags the box.
                const LRESULT hit = Default(message, wParam, lParam);
                return hit == HTCLIENT ? HTCAPTION : hit;
            }
            case WM_ACTIVATE:
                // Keys go to the box whenever it is active, as in a dialog.
                if (LOWORD(wParam) != WA_INACTIVE) SetFocus(Handle());
                return 0;
            case WM_CLOSE:
                loop_.End(kIdCancel);
                return 0;
            default:
                break;
        }
        return Default(message, wParam, lParam);
    }

    // The whole face, once: background picture, caption and message.
    void PaintFace() {
        std::uint32_t* bits = nullptr;
        face_ = CreateDib(kMessageBoxWidth, kMessageBoxHeight, &bits);
        faceDc_.reset(CreateCompatibleDC(nullptr));
        if (!face_ || !faceDc_) return;
        oldFace_ = SelectObject(faceDc_.get(), face_.get());
        PatBlt(faceDc_.get(), 0, 0, kMessageBoxWidth, kMessageBoxHeight, BLACKNESS);
        if (!EnsureGdiplus()) return;
        Gdiplus::Graphics graphics(faceDc_.get());
        if (Gdiplus::Bitmap* background = PngBitmap(kMessageBoxBackground))
            graphics.DrawImage(background, 0, 0, background->GetWidth(), background->GetHeight());
        const MessageBoxLayout layout = LayOutMessageBox();
        DrawSkinText(graphics, caption_, layout.caption, kMessageBoxCaptionStyle);
        DrawSkinText(graphics, text_, layout.message, kMessageBoxTextStyle);
    }

    void CopyFace(HDC target) {
        if (faceDc_)
            BitBlt(target, 0, 0, kMessageBoxWidth, kMessageBoxHeight, faceDc_.get(), 0, 0, SRCCOPY);
    }

    // Over the owner when it is shown, else in the middle of the work area; inside the
    // work area of the monitor it is on.
    BoxRect Placement() const {
        const bool ownerShown = owner_ && IsWindowVisible(owner_) && !IsIconic(owner_);
        HMONITOR monitor = ownerShown ? MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST)
                                      : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(monitor, &info);
        const BoxRect work = ToBoxRect(info.rcWork);
        if (!ownerShown) return PlaceMessageBox(nullptr, work);
        RECT ownerRect;
        GetWindowRect(owner_, &ownerRect);
        const BoxRect over = ToBoxRect(ownerRect);
        return PlaceMessageBox(&over, work);
    }

    HWND owner_;
    std::string caption_, text_;
    UniqueBitmap face_;
    UniqueMemoryDc faceDc_;
    HGDIOBJ oldFace_ = nullptr;
    CTouchButton buttons_[3];
    ModalLoop loop_;
};

}  // namespace

int CCustomMessageBox::DoModal() {
    HWND owner =
        owner_ && IsWindow(static_cast<HWND>(owner_)) ? static_cast<HWND>(owner_) : nullptr;
    MessageBoxWindow box(owner, caption_, text_);
    return box.Run();
}

}  // namespace qelmar
