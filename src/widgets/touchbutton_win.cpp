// The image button on Win32: a child window of its own class. The model decides the face;
// the window feeds it the pointer (mouse tracking for the leave, capture while pressed) and
// its timers, and paints the face with one copy of a prepared DIB.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <algorithm>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "widgets/skin_win.h"
#include "widgets/touchbutton.h"
#include "widgets/touchbuttonmodel.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

const wchar_t kButtonClass[] = L"QelmarTouchButton";
// Timer IDs are 100, 101 and 102 for the three ButtonTimer values. WM_TIMER passes any other ID to
// the default handling.
constexpr UINT_PTR kTimerBase = 100;  // + ButtonTimer

}  // namespace

// Implements TouchButtonHost on a Window whose messages arrive in OnMessage.
struct CTouchButton::Impl : Window, TouchButtonHost {
    Impl() : model(*this) {}
    ~Impl() override {
        // The tip first: it is owned by the button's window and would go with it.
        if (toolTip) DestroyWindow(toolTip);
        toolTip = nullptr;
        DestroyNow();
    }

    // ---- TouchButtonHost
    void Repaint() override {
        if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
    }
    // SetTimer with an ID already in use replaces that timer, which gives the restart the host
    // contract asks for. Zero or negative delays become 1 ms.
    void StartTimer(ButtonTimer timer, int milliseconds) override {
        if (Handle())
            SetTimer(Handle(), kTimerBase + static_cast<UINT_PTR>(timer),
                     static_cast<UINT>(std::max(milliseconds, 1)), nullptr);
    }
    void StopTimer(ButtonTimer timer) override {
        if (Handle()) KillTimer(Handle(), kTimerBase + static_cast<UINT_PTR>(timer));
    }
    void ShowToolTip(const std::string& text) override;
    void HideToolTip() override {
        // TTM_TRACKACTIVATE with FALSE hides the tracking tip; the tool stays registered for the
        // next show.
        if (toolTip)
            SendMessageW(toolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }
    void Clicked() override {
        // The handler may delete this button: call a copy and touch nothing afterwards.
        CommandHandler handler = onCommand;
        const int id = commandId;
        // Handles are read before the handler runs. Without a handler, the parent gets WM_COMMAND
        // with BN_CLICKED and the command ID, the notification a standard button sends.
        HWND parent = GetParent(Handle());
        HWND self = Handle();
        if (handler)
            handler(id);
        else if (parent)
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(self));
    }

    // ---- faces
    void PrepareFaces() {
        RECT rc;
        GetClientRect(Handle(), &rc);
        const int w = rc.right, h = rc.bottom;
        // Client size in pixels. Zero in either direction leaves the faces unmade, so Paint draws
        // nothing.
        if (w <= 0 || h <= 0) return;
        // Opaque black is what stays when the DIB or the memory DC cannot be made.
        Bitmap background(w, h, 0xFF000000);
        std::uint32_t* bits = nullptr;
        UniqueBitmap dib = CreateDib(w, h, &bits);
        UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
        if (dib && dc && bits) {
            SelectGuard select(dc.get(), dib.get());
            if (painter) {
                // The owner paints its skin in its own coordinates.
                SetViewportOrgEx(dc.get(), -x, -y, nullptr);
                painter(static_cast<PaintContext>(dc.get()));
                SetViewportOrgEx(dc.get(), 0, 0, nullptr);
            } else if (HWND parent = GetParent(Handle())) {
                // The owner's pixels as they are on the screen.
                UniqueWindowDc parentDc = GetWindowDc(parent);
                BitBlt(dc.get(), 0, 0, w, h, parentDc.get(), x, y, SRCCOPY);
            }
            // GdiFlush makes GDI finish writing into the DIB before its bits are read. The alpha
            // byte is then forced to 0xFF, since GDI drawing does not set it, so the background
            // counts as opaque in ComposeFace.
            GdiFlush();
            for (int i = 0; i < w * h; ++i) background.pixels[i] = bits[i] | 0xFF000000;
        }
        // No scale is passed, so the faces are made at 1. One DIB per face replaces any earlier
        // one, in ButtonFace order.
        model.PrepareFaces(background);
        for (int i = 0; i < 3; ++i)
            faces[i] = DibFromBitmap(model.Face(static_cast<ButtonFace>(i)));
    }

    void Paint(HDC target) {
        if (model.NeedsFaces()) PrepareFaces();
        if (!model.Prepared()) return;  // no images: what lies beneath shows
        HBITMAP face = faces[static_cast<int>(model.CurrentLook())].get();
        // A face whose DIB could not be made draws nothing.
        if (!face) return;
        UniqueMemoryDc dc(CreateCompatibleDC(target));
        SelectGuard select(dc.get(), face);
        const Bitmap& f = model.Face(model.CurrentLook());
        // The copy uses the face's own size, which is the client size at the time the faces were
        // made.
        BitBlt(target, 0, 0, f.width, f.height, dc.get(), 0, 0, SRCCOPY);
    }

    bool Inside(LPARAM lParam) const {
        // Coordinates are signed 16-bit values. While the mouse is captured, a point 5 pixels left
        // of the window arrives as 0xFFFB, which short reads as -5 rather than 65531. PtInRect
        // excludes the right and bottom edges.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT rc;
        GetClientRect(Handle(), &rc);
        return PtInRect(&rc, pt) != FALSE;
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND:
                // Nonzero marks the background as erased without drawing anything, so only
                // WM_PAINT draws the button.
                return 1;
            case WM_PAINT:
                return PaintWith([this](HDC dc) { Paint(dc); });
            case WM_MOUSEMOVE: {
                // TME_LEAVE asks for a single WM_MOUSELEAVE, so tracking is requested again after
                // each leave. trackingLeave stays false if the request fails, and the next move
                // tries again.
                if (!trackingLeave) {
                    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
                    trackingLeave = TrackMouseEvent(&track) != FALSE;
                }
                model.PointerAt(Inside(lParam));
                return 0;
            }
            case WM_MOUSELEAVE:
                trackingLeave = false;
                // While captured, the leave is ignored: the press keeps receiving moves, and
                // WM_LBUTTONUP reports where the pointer is.
                if (GetCapture() != Handle()) model.PointerAt(false);
                return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:  // a fast second click is a click of its own
                // Capture makes the release reach this window even when it happens outside.
                SetCapture(Handle());
                model.Press();
                return 0;
            case WM_LBUTTONUP: {
                // Inside is read from the release point first. releasing marks the
                // WM_CAPTURECHANGED that ReleaseCapture sends as this window's own, so it does not
                // cancel the press before Release decides on the click.
                const bool inside = Inside(lParam);
                releasing = true;
                if (GetCapture() == Handle()) ReleaseCapture();
                releasing = false;
                if (!inside) model.PointerAt(false);
                model.Release();  // may delete this button
                return 0;
            }
            case WM_CAPTURECHANGED:
                // Only a capture lost to something else while the button is held ends the press
                // without a click.
                if (!releasing && model.Held()) model.CancelPress();
                return 0;
            case WM_TIMER: {
                if (wParam < kTimerBase || wParam >= kTimerBase + 3) break;
                // The host contract asks for one-shot timers, so each is killed at its first tick,
                // before the model may start it again.
                KillTimer(Handle(), wParam);
                model.TimerFired(static_cast<ButtonTimer>(wParam - kTimerBase));
                return 0;
            }
            case WM_MOUSEACTIVATE:
                return MA_NOACTIVATE;  // a click does not take the focus from the page
            default:
                break;
        }
        return Default(message, wParam, lParam);
    }

    void OnFinalMessage() override {
        // Destroying the tip here and clearing the handle keeps ~Impl from destroying it a second
        // time.
        if (toolTip) DestroyWindow(toolTip);
        toolTip = nullptr;
    }

    TouchButtonModel model;
    UniqueBitmap faces[3];
    HWND toolTip = nullptr;
    // One TOOLINFOW is reused for every message to the tip; it names the button's window as the
    // tool.
    TOOLINFOW tool{};
    // Owns the wide text that lpszText points at, so the text outlives each TTM_UPDATETIPTEXTW.
    std::wstring toolText;
    int commandId = 0;
    CommandHandler onCommand;
    SkinPainter painter;
    int x = 0, y = 0;
    // True while a WM_MOUSELEAVE has been requested and has not yet arrived.
    bool trackingLeave = false;
    // True only during the ReleaseCapture call in WM_LBUTTONUP.
    bool releasing = false;
};

void CTouchButton::Impl::ShowToolTip(const std::string& text) {
    if (!Handle()) return;
    if (!toolTip) {
        // Made once and owned by the button's window. TTS_ALWAYSTIP shows it even when the window
        // is inactive, and TTS_NOPREFIX keeps ampersands as written.
        toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (!toolTip) return;
        tool = TOOLINFOW{};
        tool.cbSize = sizeof(tool);
        // A tracking tool placed at absolute screen coordinates and identified by the button's
        // handle. It starts with empty text.
        tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_IDISHWND;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(Handle());
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    toolText = Widen(text);
    tool.lpszText = const_cast<wchar_t*>(toolText.c_str());
    SendMessageW(toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Below the pointer, as tips are placed.
    POINT pt;
    GetCursorPos(&pt);
    // Screen coordinates, 20 pixels under the cursor.
    SendMessageW(toolTip, TTM_TRACKPOSITION, 0, MAKELPARAM(pt.x, pt.y + 20));
    SendMessageW(toolTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

CTouchButton::CTouchButton() : impl_(std::make_unique<Impl>()) {}
CTouchButton::~CTouchButton() = default;

bool CTouchButton::Create(NativeWidget container, int commandId, CommandHandler onCommand,
                          SkinPainter background) {
    HWND parent = static_cast<HWND>(container);
    Impl& d = *impl_;
    // Fails when already created, when the parent is not a live window, or when the class cannot
    // be registered.
    if (d.Handle() || !parent || !IsWindow(parent)) return false;
    if (!Window::RegisterClassOnce(kButtonClass)) return false;
    d.commandId = commandId;
    d.onCommand = std::move(onCommand);
    d.painter = std::move(background);
    // No WS_VISIBLE and zero size, so the button stays hidden until Show and unsized until
    // SetWindowPos. The command ID goes in as the child's control ID.
    return d.Create(kButtonClass, 0, WS_CHILD | WS_CLIPSIBLINGS, L"", 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(commandId)));
}

bool CTouchButton::SetImages(int normalId, int hoverId, int pressedId) {
    return impl_->model.LoadImages(normalId, hoverId, pressedId);
}

void CTouchButton::SetToolTipText(const std::string& text, bool activate) {
    impl_->model.SetToolTipText(text, activate);
}

void CTouchButton::ReleaseImages() { impl_->model.ReleaseImages(); }

void CTouchButton::SetWindowPos(int x, int y, int width, int height) {
    Impl& d = *impl_;
    // The position is kept for the painter offset even without a window.
    d.x = x;
    d.y = y;
    if (d.Handle())
        ::SetWindowPos(d.Handle(), nullptr, x, y, std::max(width, 0), std::max(height, 0),
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTouchButton::Show(bool visible) {
    // SW_SHOWNA shows the window without activating it.
    if (impl_->Handle()) ShowWindow(impl_->Handle(), visible ? SW_SHOWNA : SW_HIDE);
}

bool CTouchButton::IsVisible() const { return impl_->Handle() && IsWindowVisible(impl_->Handle()); }

void CTouchButton::BringToTop() {
    // Moves the window to the top of its siblings' z-order, without moving, sizing or activating
    // it.
    if (impl_->Handle())
        ::SetWindowPos(impl_->Handle(), HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int CTouchButton::CommandId() const { return impl_->commandId; }

NativeWidget CTouchButton::Widget() const { return impl_->Handle(); }

}  // namespace qelmar
