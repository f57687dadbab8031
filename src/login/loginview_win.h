// The login window's Win32 view: a layered popup (pure green see-through and click-through,
// the rest at alpha 250) painted from bitmap 129, with the page's browser control and two
// image buttons as children, run modally by the window layer's loop. It implements the
// LoginView that COstrelLogin drives.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "browser/browsersite_win.h"
#include "login/loginwindow.h"
#include "widgets/messagebox.h"
#include "widgets/skin_win.h"
#include "widgets/textlayout.h"
#include "widgets/touchbutton.h"
#include "widgets/window_win.h"

namespace qelmar {

inline const wchar_t kLoginClass[] = L"QelmarLogin";
constexpr int kLoginIcon = 273;

class Win32LoginView : public Window, public LoginView {
public:
    Win32LoginView() {
        RegisterClassOnce(kLoginClass);
        // A popup with its own taskbar button; sized and centred by the initialisation.
        Create(kLoginClass, WS_EX_APPWINDOW, WS_POPUP | WS_CLIPCHILDREN, L"", CW_USEDEFAULT,
               CW_USEDEFAULT, kLoginWidth, kLoginHeight, nullptr);
        if (Window::Handle()) icons_ = SetWindowIcons(Window::Handle(), kLoginIcon);
    }
    ~Win32LoginView() override {
        buttons_.clear();
        DestroyNow();
    }

    void Attach(COstrelLogin* model) { model_ = model; }

    // After the window's initialisation: show it and wait for the end of the login.
    int RunModal() {
        if (!Window::Handle()) return 0;
        ShowWindow(Window::Handle(), SW_SHOW);
        SetForegroundWindow(Window::Handle());
        return loop_.Run(
            nullptr, [this](MSG& msg) { return PreTranslate(msg); }, 0);
    }

    // ---- LoginView
    NativeWindow Handle() override { return Window::Handle(); }

    void SetTitle(const std::string& title) override {
        SetWindowTextW(Window::Handle(), Widen(title).c_str());
    }

    void SetColourKeyAndAlpha(std::uint32_t key, int alpha) override {
        HWND hwnd = Window::Handle();
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetLayeredWindowAttributes(hwnd, ColourRef(key), static_cast<BYTE>(alpha),
                                   LWA_COLORKEY | LWA_ALPHA);
    }

    void SetClientSize(int width, int height) override {
        HWND hwnd = Window::Handle();
        // The window has no frame, so its client area is the whole window. Centred on the
        // work area of the primary monitor the first time.
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
        const RECT& work = info.rcWork;
        const int x = work.left + (work.right - work.left - width) / 2;
        const int y = work.top + (work.bottom - work.top - height) / 2;
        if (!placed_)
            SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        else
            SetWindowPos(hwnd, nullptr, 0, 0, width, height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = true;
        // No caption and no border; a system menu and a minimise box (for the taskbar).
        LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        style = (style | WS_SYSMENU | WS_MINIMIZEBOX) & ~static_cast<LONG_PTR>(WS_CAPTION);
        SetWindowLongPtrW(hwnd, GWL_STYLE, style);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    void SetBackgroundBitmap(int id) override {
        background_.reset(
            static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                            IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        InvalidateRect(Window::Handle(), nullptr, TRUE);
    }

    Rect ClientRect() override {
        RECT rc{};
        GetClientRect(Window::Handle(), &rc);
        return Rect{rc.left, rc.top, rc.right, rc.bottom};
    }

    void PlaceButton(const LoginButton& button) override {
        std::unique_ptr<CTouchButton>& slot = buttons_[button.id];
        if (!slot) {
            slot = std::make_unique<CTouchButton>();
            slot->Create(
                Window::Handle(), button.id,
                [this](int id) {
                    if (model_) model_->OnCommand(id);
                },
                [this](PaintContext dc) { PaintBackground(static_cast<HDC>(dc)); });
        }
        slot->SetWindowPos(button.rect.left, button.rect.top, button.rect.Width(),
                           button.rect.Height());
        slot->SetImages(button.normalImage, button.hoverImage, button.pressedImage);
        slot->Show(true);
        slot->BringToTop();
    }

    void ReleaseButtonImages(int id) override {
        auto it = buttons_.find(id);
        if (it != buttons_.end()) it->second->ReleaseImages();
    }

    void Minimise() override { ShowWindow(Window::Handle(), SW_MINIMIZE); }

    int Ask(const std::string& caption, const std::string& text) override {
        CCustomMessageBox box(Window::Handle());
        box.SetText(caption, text);
        return box.DoModal();
    }

    void BeginDrag() override { BeginWindowDrag(Window::Handle()); }

    void EndDialog(int result) override {
        ShowWindow(Window::Handle(), SW_HIDE);
        loop_.End(result);
    }

    void EndProcess(int exitCode) override { ExitProcess(static_cast<UINT>(exitCode)); }

private:
    // The background picture in the window's coordinates (the DC's origin may be moved,
    // as it is for a button taking its background).
    void PaintBackground(HDC dc) {
        if (!background_) {
            RECT rc;
            GetClientRect(Window::Handle(), &rc);
            FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return;
        }
        BITMAP info{};
        GetObjectW(background_.get(), sizeof(info), &info);
        UniqueMemoryDc source(CreateCompatibleDC(dc));
        SelectGuard select(source.get(), background_.get());
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
    }

    void PaintVersion(HDC dc) {
        if (!model_ || !EnsureGdiplus()) return;
        if (!version_) version_ = std::make_unique<LoginLabel>(model_->VersionLabel());
        const LoginLabel& label = *version_;
        Gdiplus::Graphics graphics(dc);
        TextStyle style;
        style.pixelSize = label.pixelSize;
        style.argb = 0xFF000000u | label.colour;
        style.align = TextAlign::kNear;
        style.trimming = TextTrimming::kEllipsisCharacter;
        DrawSkinText(
            graphics, label.text,
            TextRect{static_cast<double>(label.layout.left), static_cast<double>(label.layout.top),
                     static_cast<double>(label.layout.Width()),
                     static_cast<double>(label.layout.Height())},
            style);
    }

    // What the window does with a message before it is dispatched: keys for the page,
    // and the drag from the top band over the page.
    bool PreTranslate(MSG& msg) {
        HWND self = Window::Handle();
        if (!model_ || !IsSelfOrDescendant(self, msg.hwnd)) return false;
        if (msg.message == WM_KEYDOWN) {
            const bool ctrl = GetAsyncKeyState(VK_CONTROL) != 0;
            const LoginKeyRoute route =
                COstrelLogin::RouteKey(static_cast<std::uint32_t>(msg.wParam), ctrl);
            if (route == LoginKeyRoute::ToPage && model_->Site()) {
                const PageKeyResult result =
                    TranslatePageKey(*model_->Site(), WM_KEYDOWN, msg.wParam, msg.lParam);
                if (result == PageKeyResult::Handled) return true;
            }
            // Everything else goes to the focused window as it is: no dialog keys, so
            // Return and Escape never close the window.
            return false;
        }
        if (msg.message == WM_LBUTTONDOWN && msg.hwnd != self) {
            // A press on a child (the page, a button): the model drags from the top band
            // unless the press is on a button.
            POINT pt = msg.pt;
            ScreenToClient(self, &pt);
            return model_->OnLeftButtonDown(pt.x, pt.y, false);
        }
        return false;
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND:
                PaintBackground(reinterpret_cast<HDC>(wParam));
                return 1;
            case WM_PAINT:
                return PaintWith([this](HDC dc) { PaintVersion(dc); });
            case WM_NCHITTEST: {
                // The window's own surface drags it.
                const LRESULT hit = Default(message, wParam, lParam);
                return hit == HTCLIENT ? HTCAPTION : hit;
            }
            case WM_NCLBUTTONDBLCLK:
                return 0;  // no maximise by a double click on the surface
            case WM_SYSCOMMAND:
                if ((wParam & 0xFFF0) == SC_CLOSE) {
                    if (model_) model_->OnSysClose();
                    return 0;
                }
                if ((wParam & 0xFFF0) == SC_MAXIMIZE) return 0;
                break;
            case WM_CLOSE:
                if (model_) model_->OnSysClose();
                return 0;
            default:
                break;
        }
        return Default(message, wParam, lParam);
    }

    COstrelLogin* model_ = nullptr;
    std::map<int, std::unique_ptr<CTouchButton>> buttons_;
    UniqueBitmap background_;
    WindowIcons icons_;
    std::unique_ptr<LoginLabel> version_;
    ModalLoop loop_;
    bool placed_ = false;
};

}  // namespace qelmar
