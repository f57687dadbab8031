// The game window on Win32: a frameless popup that paints the title strip (three images)
// and holds the nine strip buttons and the game page as children. Geometry follows the
// launcher's own rules, as on Linux: "maximised" is the work area's size at the screen
// origin, kept by the window itself; full screen covers the whole screen above taskbars.
#include <windows.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "base/process.h"
#include "base/winhandle.h"
#include "base/winstr.h"
#include "gamewindow/gameframe.h"
#include "gamewindow/gamewindowview.h"
#include "gamewindow/globalhotkeys.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/myhtmlview_win.h"
#include "gamewindow/trayicon.h"
#include "gamewindow/webcache.h"
#include "install/texts.h"
#include "widgets/menban.h"
#include "widgets/messagebox.h"
#include "widgets/skin_win.h"
#include "widgets/touchbutton.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

// Registered once in Run with CS_DBLCLKS, so a double click on the strip arrives as
// WM_LBUTTONDBLCLK rather than as two plain presses.
const wchar_t kGameClass[] = L"QelmarGame";

Rect FromRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// GetKeyState is negative while a key is held as of the message being handled, so holding Ctrl and
// Shift yields kModControl | kModShift; PreTranslate passes this along with each WM_KEYDOWN.
std::uint32_t HeldModifiers() {
    std::uint32_t m = 0;
    if (GetKeyState(VK_MENU) < 0) m |= kModAlt;
    if (GetKeyState(VK_CONTROL) < 0) m |= kModControl;
    if (GetKeyState(VK_SHIFT) < 0) m |= kModShift;
    return m;
}

// OnMessage turns Win32 messages into calls on model_, and model_ drives the window back through
// the GameWindowView methods. Placement is kept by the window itself in rect_, restored_, zoomed_
// and minimised_, not by Windows.
class Win32GameWindow : public Window, public GameWindowView {
public:
    // model_ is handed *this before the remaining members are built; global hotkeys are routed by
    // id to model_.OnHotkey.
    Win32GameWindow() : model_(*this), hotkeys_([this](int id) { model_.OnHotkey(id); }) {}
    // The tray icon, the mask and the child buttons go before the window itself is destroyed.
    ~Win32GameWindow() override {
        tray_.RemoveTrayIcon();
        mask_.reset();
        buttons_.clear();
        DestroyNow();
    }

    // Returns only when loop_ ends through Quit, or at once if the window cannot be created.
    void Run(const std::string& gameAddress) {
        RegisterClassOnce(kGameClass, CS_DBLCLKS);
        // Handle() is still null here, so this is the primary monitor. On a 1920-wide screen at x
        // = 0, left is (1920 − kRestoredWidth) / 2, centring the window.
        const Rect screen = ScreenRect();
        rect_ = RectAt(screen.left + (screen.Width() - kRestoredWidth) / 2,
                       screen.top + (screen.Height() - kRestoredHeight) / 2, kRestoredWidth,
                       kRestoredHeight);
        // The first Restore after a Maximise comes back to this centred placement.
        restored_ = rect_;
        // WS_POPUP has no frame or caption; Paint draws the strip. WS_SYSMENU and WS_MINIMIZEBOX
        // let the taskbar minimise the window and send SC_CLOSE.
        if (!Create(kGameClass, WS_EX_APPWINDOW,
                    WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                    Widen(LoadText(kTextDisplayName)).c_str(), rect_.left, rect_.top, rect_.Width(),
                    rect_.Height(), nullptr))
            return;
        // Kept in icons_ so the icons live as long as the window.
        icons_ = SetWindowIcons(Handle(), kGameIconId);

        // The tray icon comes first, then the buttons, the page and the mask.
        tray_.AddTrayIcon(LoadText(kTextDisplayName), Handle(),
                          [this](TrayMouse e, int x, int y) { model_.OnTrayNotify(e, x, y); });
        for (const auto& spec : TitleButtons()) {
            auto button = std::make_unique<CTouchButton>();
            // Each button reports clicks to model_.OnButton and gets PaintStrip to draw the strip
            // into its own drawing context.
            button->Create(
                Handle(), spec.id, [this](int id) { model_.OnButton(id); },
                [this](PaintContext dc) { PaintStrip(static_cast<HDC>(dc)); });
            button->SetImages(spec.normal, spec.hover, spec.pressed);
            button->SetToolTipText(spec.toolTip);
            button->Show(true);
            // Keyed by spec.id for PlaceButton and ShowButton; a repeated id would replace and
            // destroy the earlier button.
            buttons_[spec.id] = std::move(button);
        }
        // The page starts just below the strip; there is no related web view on Windows.
        view_.Create(Handle(), Rect{0, kTitleStripHeight, kRestoredWidth, kRestoredHeight},
                     nullptr);
        mask_ = CreateMaskWindow(Handle());

        // The model starts only once the buttons, page and mask exist; Mask() dereferences mask_,
        // which is null until the line above.
        model_.OnInitDialog(gameAddress);
        ShowWindow(Handle(), SW_SHOW);
        SetForegroundWindow(Handle());
        view_.Focus();
        // Each message passes through PreTranslate before dispatch; loop_.End in Quit makes this
        // return.
        loop_.Run(nullptr, [this](MSG& msg) { return PreTranslate(msg); });
    }

    // ---------------------------------------------------------------- GameWindowView
    void Maximise() override {
        if (minimised_) Deiconify();
        // zoomed_ is set before Place so that the work-area rectangle is not stored as restored_.
        zoomed_ = true;
        Place(WorkArea(), false);
    }
    void Restore() override {
        // Leaving the minimised state only un-minimises; rect_ keeps the zoomed or restored
        // placement, which Deiconify applies.
        if (minimised_) {
            Deiconify();
            return;
        }
        zoomed_ = false;
        Place(restored_, false);
    }
    void Minimise() override {
        // Set before ShowWindow, so ApplyGeometry already skips while the minimise is under way.
        minimised_ = true;
        ShowWindow(Handle(), SW_MINIMIZE);
    }
    bool IsZoomed() const override { return zoomed_; }
    bool IsMinimised() const override { return minimised_; }
    bool IsVisible() const override { return Handle() && IsWindowVisible(Handle()); }
    // The window or a window it owns is in front, the mask excepted: under the mask the
    // window's keys do nothing.
    bool IsActive() const override {
        HWND front = GetForegroundWindow();
        if (!front || !IsVisible()) return false;
        if (mask_ && front == static_cast<HWND>(mask_->NativeHandle())) return false;
        // Walks the owner chain, so a message box owned by this window being in front still counts
        // as active.
        for (HWND w = front; w; w = GetWindow(w, GW_OWNER))
            if (w == Handle()) return true;
        return false;
    }
    void Show() override {
        if (IsVisible()) return;
        // A window hidden while minimised comes back minimised and without taking activation.
        ShowWindow(Handle(), minimised_ ? SW_SHOWMINNOACTIVE : SW_SHOW);
        if (!minimised_) ApplyGeometry();
    }
    void Hide() override { ShowWindow(Handle(), SW_HIDE); }
    void BringToFront() override {
        if (!IsVisible() || minimised_) return;  // a minimised window stays minimised
        SetForegroundWindow(Handle());
    }

    Rect ScreenRect() const override {
        // The monitor holding the window, or the primary one when none does.
        MONITORINFO info = Monitor();
        return FromRect(info.rcMonitor);
    }
    Rect WorkArea() const override {
        MONITORINFO info = Monitor();
        return FromRect(info.rcWork);
    }
    Rect WindowRect() const override { return rect_; }
    void SetWindowRect(const Rect& r) override { Place(r, false); }
    // There is no separate full-screen state here: true only keeps restored_ from taking the
    // screen rectangle.
    void CoverScreen(const Rect& screen) override { Place(screen, true); }
    void SetViewRect(const Rect& r) override { view_.SetRect(r); }
    void PlaceButton(int id, const Rect& r) override {
        auto it = buttons_.find(id);
        if (it != buttons_.end()) it->second->SetWindowPos(r.left, r.top, r.Width(), r.Height());
    }
    void ShowButton(int id, bool show) override {
        auto it = buttons_.find(id);
        if (it != buttons_.end()) it->second->Show(show);
    }
    // FALSE skips erasing; WM_ERASEBKGND is ignored anyway.
    void Invalidate() override { InvalidateRect(Handle(), nullptr, FALSE); }
    void RepaintNow() override {
        // RDW_UPDATENOW paints before returning, children included.
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }

    void FocusView() override { view_.Focus(); }
    // Moves keyboard focus off the page onto the window itself.
    void FocusWindow() override { SetFocus(Handle()); }
    // The window follows the pointer while the button is held, once it has moved past the
    // drag threshold, so that a click or a double click on the strip stays one.
    void StartDrag() override {
        // pressing_ is true only while OnStripMouseDown runs, so a drag can start only from a
        // strip press; capture keeps moves coming once the pointer leaves the window.
        if (!pressing_) return;
        dragArmed_ = true;
        dragging_ = false;
        dragOrigin_ = rect_;
        SetCapture(Handle());
    }
    void StartTimer(int id, int periodMs) override {
        // The model's id doubles as the Win32 timer id; WM_TIMER hands it back, and starting an id
        // again replaces its timer.
        SetTimer(Handle(), static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs), nullptr);
    }
    void StopTimer(int id) override { KillTimer(Handle(), static_cast<UINT_PTR>(id)); }

    void NavigateView(const std::string& url) override { view_.Navigate(url); }
    void RefreshView() override { view_.Refresh(); }

    int Ask(const std::string& caption, const std::string& text) override {
        CCustomMessageBox box(Handle());
        box.SetText(caption, text);
        return box.DoModal();
    }
    void ShowTrayMenu(int x, int y) override {
        CTrayIcon::ShowMenu(Handle(), x, y, [this](int command) { model_.OnCommand(command); });
    }
    void RemoveTrayIcon() override { tray_.RemoveTrayIcon(); }
    void Quit() override { loop_.End(0); }
    bool StartNewLauncher() override { return StartProcess(RunningProgramPath(), {}); }
    // Ends the process without returning, so no destructor runs.
    void ExitProcessNow() override { ExitProcess(0); }
    void StartCacheCleaningWorker() override {
        StartWebCacheCleaning(Handle(), [this] { model_.OnCommand(kCmdCleaningDone); });
    }
    MaskWindow& Mask() override { return *mask_; }
    HotkeyTarget& Hotkeys() override { return hotkeys_; }

private:
    MONITORINFO Monitor() const {
        MONITORINFO info{};
        // GetMonitorInfoW needs cbSize set first. Before the window exists, the monitor at (0, 0)
        // is used.
        info.cbSize = sizeof(info);
        HMONITOR monitor = Handle() ? MonitorFromWindow(Handle(), MONITOR_DEFAULTTOPRIMARY)
                                    : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        GetMonitorInfoW(monitor, &info);
        return info;
    }

    // Places the window and remembers it; a window that is neither zoomed nor minimised keeps
    // the rectangle as its restored placement.
    void Place(const Rect& r, bool coverScreen) {
        rect_ = r;
        // Only plain placements (not zoomed, minimised or covering the screen) become the restore
        // target.
        if (!zoomed_ && !minimised_ && !coverScreen) restored_ = r;
        ApplyGeometry();
    }
    void ApplyGeometry() {
        // While minimised only rect_ changes; Deiconify or the WM_SIZE restore path applies it
        // later. Sizes are clamped to at least 1.
        if (!Handle() || minimised_) return;
        SetWindowPos(Handle(), nullptr, rect_.left, rect_.top, std::max(rect_.Width(), 1),
                     std::max(rect_.Height(), 1), SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(Handle(), nullptr, FALSE);
    }
    void Deiconify() {
        // ShowWindow sends WM_SIZE before it returns; selfRestore_ marks that restore as the
        // window's own, so OnPlatformRestore is not called for it.
        selfRestore_ = true;
        minimised_ = false;
        ShowWindow(Handle(), SW_RESTORE);
        selfRestore_ = false;
        ApplyGeometry();
    }

    // The title strip in the window's coordinates: each piece tiled from its own left edge.
    void PaintStrip(HDC dc) {
        // A missing image gives width 0 to the plan and its pieces are skipped.
        Gdiplus::Bitmap* images[] = {PngBitmap(kStripLeftImage), PngBitmap(kStripMiddleImage),
                                     PngBitmap(kStripRightImage)};
        auto widthOf = [](Gdiplus::Bitmap* b) { return b ? static_cast<int>(b->GetWidth()) : 0; };
        Gdiplus::Graphics graphics(dc);
        for (const StripPiece& piece :
             TitleStripPlan(rect_.Width(), model_.m_bFullScreen, widthOf(images[0]),
                            widthOf(images[1]), widthOf(images[2]))) {
            Gdiplus::Bitmap* b = piece.image == kStripLeftImage     ? images[0]
                                 : piece.image == kStripMiddleImage ? images[1]
                                                                    : images[2];
            if (!b) continue;
            Gdiplus::TextureBrush brush(b);
            // Moves the tiling origin to the piece's edge: a piece at x = 300 with a 40-wide image
            // repeats at 300, 340 and so on, not from the window's left.
            brush.TranslateTransform(static_cast<Gdiplus::REAL>(piece.x), 0);
            graphics.FillRectangle(&brush, piece.x, 0, piece.width,
                                   static_cast<INT>(b->GetHeight()));
        }
    }

    void Paint(HDC target) {
        RECT rc;
        GetClientRect(Handle(), &rc);
        // Only the strip band is painted; WS_CLIPCHILDREN leaves the children's areas to them.
        const int w = rc.right, h = std::min<int>(rc.bottom, kTitleStripHeight);
        if (w <= 0 || h <= 0) return;
        // Painted off screen and copied in one BitBlt; BLACKNESS first makes any gap between
        // pieces black.
        UniqueMemoryDc dc(CreateCompatibleDC(target));
        UniqueBitmap bitmap(CreateCompatibleBitmap(target, w, h));
        if (!dc || !bitmap) return;
        SelectGuard select(dc.get(), bitmap.get());
        PatBlt(dc.get(), 0, 0, w, h, BLACKNESS);
        PaintStrip(dc.get());
        BitBlt(target, 0, 0, w, h, dc.get(), 0, 0, SRCCOPY);
    }

    // Right-button presses on the page never reach it. Keys inside the window: the window's
    // rules first (Return and Escape reach the page, F5 is swallowed), then the page's own
    // accelerators.
    bool PreTranslate(MSG& msg) {
        // Page-specific handling comes first; messages for windows outside this one then skip the
        // key rules.
        if (PreTranslatePageMessage(view_, msg)) return true;
        if (!IsSelfOrDescendant(Handle(), msg.hwnd)) return false;
        if (msg.message == WM_KEYDOWN &&
            model_.PreTranslateKeyDown(static_cast<std::uint32_t>(msg.wParam), HeldModifiers()))
            return true;
        return TranslatePageAccelerator(view_, msg);
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND:
                // The background is never erased: Paint and the children cover everything, which
                // avoids flicker.
                return 1;
            case WM_PAINT:
                return PaintWith([this](HDC dc) { Paint(dc); });
            case WM_LBUTTONDOWN:
                // The signed client y of the press; only presses on the strip count, and StartDrag
                // is allowed only during this call.
                if (static_cast<short>(HIWORD(lParam)) < kTitleStripHeight) {
                    GetCursorPos(&pressPoint_);
                    pressing_ = true;
                    model_.OnStripMouseDown();
                    pressing_ = false;
                }
                return 0;
            case WM_LBUTTONDBLCLK:
                if (static_cast<short>(HIWORD(lParam)) < kTitleStripHeight)
                    model_.OnStripDoubleClick();
                return 0;
            case WM_MOUSEMOVE:
                if (dragArmed_ && (wParam & MK_LBUTTON)) {
                    POINT pt;
                    GetCursorPos(&pt);
                    // Offsets are in screen coordinates from the press. With SM_CXDRAG at 4, a
                    // move of 3 right and 2 down stays a click; once past, dragging_ stays true
                    // and every move follows.
                    const int dx = pt.x - pressPoint_.x, dy = pt.y - pressPoint_.y;
                    if (!dragging_ && std::abs(dx) < GetSystemMetrics(SM_CXDRAG) &&
                        std::abs(dy) < GetSystemMetrics(SM_CYDRAG))
                        return 0;
                    dragging_ = true;
                    Place(RectAt(dragOrigin_.left + dx, dragOrigin_.top + dy, dragOrigin_.Width(),
                                 dragOrigin_.Height()),
                          false);
                }
                return 0;
            case WM_LBUTTONUP:
            // Losing capture elsewhere ends a drag too; ReleaseCapture itself sends
            // WM_CAPTURECHANGED, which then finds dragArmed_ already false.
            case WM_CAPTURECHANGED:
                if (dragArmed_) {
                    dragArmed_ = false;
                    dragging_ = false;
                    if (message == WM_LBUTTONUP && GetCapture() == Handle()) ReleaseCapture();
                }
                return 0;
            case WM_TIMER:
                model_.OnTimer(static_cast<int>(wParam));
                return 0;
            case WM_ACTIVATE:
                // Deactivation is ignored; the flag tells the model whether a mouse click brought
                // the window forward.
                if (LOWORD(wParam) != WA_INACTIVE)
                    model_.OnActivate(LOWORD(wParam) == WA_CLICKACTIVE);
                return 0;
            case WM_SIZE:
                // A minimise from any source, the taskbar included, is recorded here.
                if (wParam == SIZE_MINIMIZED) {
                    minimised_ = true;
                } else if (minimised_ && !selfRestore_) {
                    // Restored by the taskbar or the window manager.
                    model_.OnPlatformRestore();
                    minimised_ = false;
                    ApplyGeometry();
                }
                return 0;
            case WM_SYSCOMMAND:
                // The low four bits of a system command are masked off. SC_MAXIMIZE goes to the
                // model so Windows never maximises the window itself; other commands take the
                // default path.
                switch (wParam & 0xFFF0) {
                    case SC_CLOSE:
                        model_.OnCloseRequest();
                        return 0;
                    case SC_MAXIMIZE:
                        model_.Maximise();
                        return 0;
                    default:
                        break;
                }
                break;
            // A close request goes to the model; the window is not destroyed here.
            case WM_CLOSE:
                model_.OnCloseRequest();
                return 0;
            default:
                break;
        }
        return Default(message, wParam, lParam);
    }

    COstrel_ZrDlg model_;
    GlobalHotkeys hotkeys_;
    CTrayIcon tray_;
    CMyHtmlView view_;
    std::unique_ptr<MaskWindow> mask_;
    std::map<int, std::unique_ptr<CTouchButton>> buttons_;
    WindowIcons icons_;
    ModalLoop loop_;

    Rect rect_{0, 0, kRestoredWidth, kRestoredHeight};
    Rect restored_{0, 0, kRestoredWidth, kRestoredHeight};
    bool zoomed_ = false, minimised_ = false;
    bool selfRestore_ = false;
    // pressing_ spans OnStripMouseDown, dragArmed_ spans StartDrag to button up, dragging_ means
    // past the threshold.
    bool pressing_ = false, dragArmed_ = false, dragging_ = false;
    // Screen coordinates of the strip press that armed the drag.
    POINT pressPoint_{};
    Rect dragOrigin_;
};

}  // namespace

// Nothing is built ahead on Windows.
void PrepareGameWindowView(void*) {}

void RunGameWindowView(const std::string& gameAddress, void*) {
    // Lives on the stack for the run and is destroyed once the message loop ends.
    Win32GameWindow window;
    window.Run(gameAddress);
}

}  // namespace qelmar
