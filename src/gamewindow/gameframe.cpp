/*
 * Drives the game window through GameWindowView: it lays out the title strip and its
 * right-anchored buttons, switches between the restored, maximised and full-screen layouts, and
 * maps buttons, commands, hotkeys, timers and tray clicks onto these. State carried between calls:
 * m_bMaximized picks the layout to come back to, m_bFullScreen decides what cancel and the
 * full-screen hotkey do, m_bMinimizedByButton makes the boss key re-lay out a window minimised by
 * its button, and cleaning_ allows one cache cleaning at a time.
 */
#include "gamewindow/gameframe.h"

#include "base/text.h"
#include "install/texts.h"
#include "widgets/messagebox.h"

namespace qelmar {

const char kServerCaption[] = "选服";
const char kServerQuestion[] = "您是否退出当前服务器，重新选择新服务器？";

// Built once on first use; the three numbers after each control are its normal, hover and pressed
// faces, and ShowTitleButtons walks this list.
const std::vector<TitleButtonSpec>& TitleButtons() {
    static const std::vector<TitleButtonSpec> buttons = {
        {kBtnExit, 207, 208, 227, ""},
        {kBtnMaximise, 220, 213, 228, ""},
        {kBtnRestore, 221, 217, 229, ""},
        {kBtnMinimise, 209, 210, 230, ""},
        {kBtnFullScreen, 224, 214, 234, "全屏/取消全屏（快捷键F11）"},
        {kBtnBossKey, 223, 215, 233, "老板键（快捷键F10）"},
        {kBtnClearCache, 252, 253, 261, "清除缓存"},
        {kBtnRefresh, 226, 219, 236, "刷新"},
        {kBtnSelectServer, 211, 212, 231, "选择新的服务器"},
    };
    return buttons;
}

std::vector<StripPiece> TitleStripPlan(int clientWidth, bool fullScreen, int leftWidth,
                                       int middleWidth, int rightWidth) {
    std::vector<StripPiece> pieces;
    if (fullScreen) return pieces;
    auto add = [&](int image, int x, int width) {
        if (width > 0) pieces.push_back(StripPiece{image, x, width});
    };
    add(kStripLeftImage, 0, leftWidth);
    // The middle piece fills the gap between the other two; e.g. width 1000 with images 100, 8 and
    // 120 wide gives left 0–100, middle 100–880, right 880–1000, and a zero-width middle image
    // drops the middle.
    if (middleWidth > 0) add(kStripMiddleImage, leftWidth, clientWidth - rightWidth - leftWidth);
    add(kStripRightImage, clientWidth - rightWidth, rightWidth);
    return pieces;
}

// ------------------------------------------------------------------ set-up

void COstrel_ZrDlg::OnInitDialog(const std::string& gameAddress) {
    m_bMinimizedByButton = 0;
    Rect r = view_.WindowRect();
    view_.SetWindowRect(RectAt(r.left, r.top, kRestoredWidth, kRestoredHeight));
    view_.SetViewRect(Rect{0, kTitleStripHeight, kRestoredWidth, kRestoredHeight});
    if (!gameAddress.empty()) view_.NavigateView(gameAddress);

    // Centred while still unzoomed, so this becomes the restored placement a later Restore returns
    // to; on a 1920 x 1080 screen it lands at (460, 190).
    Rect screen = view_.ScreenRect();
    view_.SetWindowRect(RectAt(screen.left + (screen.Width() - kRestoredWidth) / 2,
                               screen.top + (screen.Height() - kRestoredHeight) / 2, kRestoredWidth,
                               kRestoredHeight));

    view_.Maximise();
    m_bMaximized = true;
    FitToWorkArea();
    LayoutTitleButtons();
    view_.ShowButton(kBtnMaximise, false);
    view_.ShowButton(kBtnRestore, true);
    view_.Invalidate();

    view_.FocusView();
    view_.Mask().Hide();
    RegisterWindowHotkeys(view_.Hotkeys());
}

// ------------------------------------------------------------------ layouts

void COstrel_ZrDlg::LayoutTitleButtons() {
    // Each button's x is the window width less fromRight, so the row follows the right edge: at
    // width 1920 Exit sits at 1892. Maximise and Restore share one place, only one of them being
    // shown.
    const int w = view_.WindowRect().Width();
    const struct {
        int id, fromRight, width, height;
    } places[] = {
        {kBtnSelectServer, 493, 59, 24}, {kBtnRefresh, 429, 78, 24},
        {kBtnClearCache, 346, 78, 24},   {kBtnBossKey, 263, 97, 24},
        {kBtnFullScreen, 161, 59, 24},   {kBtnMinimise, 86, 28, 26},
        {kBtnMaximise, 57, 28, 26},      {kBtnRestore, 57, 28, 26},
        {kBtnExit, 28, 28, 26},
    };
    for (const auto& p : places)
        view_.PlaceButton(p.id, RectAt(w - p.fromRight, 3, p.width, p.height));
}

void COstrel_ZrDlg::ShowTitleButtons(bool show) {
    for (const auto& b : TitleButtons()) view_.ShowButton(b.id, show);
}

void COstrel_ZrDlg::FitToWorkArea() {
    Rect work = view_.WorkArea();
    view_.SetWindowRect(RectAt(0, 0, work.Width(), work.Height()));
    // The view is sized from the rectangle the window actually got, filling the client area below
    // the 30-pixel strip.
    Rect win = view_.WindowRect();
    view_.SetViewRect(Rect{0, kTitleStripHeight, win.Width(), win.Height()});
    view_.Invalidate();
}

void COstrel_ZrDlg::RestoredViewLayout() {
    // RectAt gives bottom 30 + 670 = 700, the full restored height.
    view_.SetViewRect(
        RectAt(0, kTitleStripHeight, kRestoredWidth, kRestoredHeight - kTitleStripHeight));
    view_.ShowButton(kBtnMaximise, true);
    view_.ShowButton(kBtnRestore, false);
    view_.Invalidate();
}

void COstrel_ZrDlg::Maximise() {
    view_.Maximise();
    m_bMinimizedByButton = 0;
    m_bMaximized = true;
    LayoutTitleButtons();
    view_.ShowButton(kBtnMaximise, false);
    view_.ShowButton(kBtnRestore, true);
    FitToWorkArea();
    view_.FocusWindow();
    view_.Invalidate();
}

void COstrel_ZrDlg::Restore() {
    m_bMinimizedByButton = 0;
    m_bMaximized = false;
    view_.Restore();
    LayoutTitleButtons();
    RestoredViewLayout();
}

void COstrel_ZrDlg::MinimiseByButton() {
    view_.FocusView();
    // Set before minimising so BossKey later brings back the layout instead of toggling
    // visibility; OnPlatformRestore clears it when the taskbar brings the window back.
    m_bMinimizedByButton = 1;
    view_.Minimise();
}

void COstrel_ZrDlg::OnStripMouseDown() {
    if (!view_.IsZoomed()) view_.StartDrag();
}

void COstrel_ZrDlg::OnStripDoubleClick() {
    view_.FocusView();
    // Chooses by the platform's zoom state, not by m_bMaximized.
    if (view_.IsZoomed()) {
        m_bMaximized = false;
        view_.Restore();
        LayoutTitleButtons();
        RestoredViewLayout();
    } else {
        view_.Maximise();
        m_bMaximized = true;
        view_.Invalidate();
        FitToWorkArea();
        LayoutTitleButtons();
        view_.ShowButton(kBtnMaximise, false);
        view_.ShowButton(kBtnRestore, true);
        view_.Invalidate();
    }
}

void COstrel_ZrDlg::EnterFullScreen(bool fromButton) {
    // Only the button clears m_bMinimizedByButton; m_bMaximized is left as is, and LeaveFullScreen
    // sets it anyway, always returning to the maximised layout.
    if (fromButton) m_bMinimizedByButton = 0;
    m_bFullScreen = true;
    view_.Maximise();
    Rect screen = view_.ScreenRect();
    // Covers taskbars until the next SetWindowRect, which LeaveFullScreen's FitToWorkArea
    // supplies.
    view_.CoverScreen(RectAt(0, 0, screen.Width(), screen.Height()));
    view_.SetViewRect(RectAt(0, 0, screen.Width(), screen.Height()));
    ShowTitleButtons(false);
    view_.RepaintNow();
}

void COstrel_ZrDlg::LeaveFullScreen(bool fromHotkey) {
    m_bFullScreen = false;
    view_.Maximise();
    m_bMaximized = true;
    FitToWorkArea();
    LayoutTitleButtons();
    ShowTitleButtons(true);
    view_.ShowButton(kBtnMaximise, false);
    view_.ShowButton(kBtnRestore, true);
    if (fromHotkey)
        view_.RepaintNow();
    else
        view_.Invalidate();
}

void COstrel_ZrDlg::ToggleFullScreen() {
    if (m_bFullScreen)
        LeaveFullScreen(true);
    else
        EnterFullScreen(false);
}

// ------------------------------------------------------------------ events

void COstrel_ZrDlg::OnButton(int id) {
    switch (id) {
        case kBtnMaximise:
            Maximise();
            break;
        case kBtnRestore:
            Restore();
            break;
        case kBtnMinimise:
            MinimiseByButton();
            break;
        case kBtnFullScreen:
            EnterFullScreen(true);
            break;
        case kBtnBossKey:
            view_.Hide();
            break;
        case kBtnClearCache:
            StartCacheCleaning();
            break;
        case kBtnSelectServer:
            SelectServer();
            break;
        case kBtnExit:
            ConfirmExit();
            break;
        case kBtnRefresh:
            Refresh();
            break;
        default:
            break;
    }
}

void COstrel_ZrDlg::OnCommand(int id) {
    switch (id) {
        case kCmdCancel:
            // Cancel acts only in full screen, so the cancel that OnCloseRequest sends after the
            // exit question changes nothing otherwise.
            if (m_bFullScreen) LeaveFullScreen(false);
            break;
        case kCmdTrayExit:
            ConfirmExit();
            break;
        case kCmdTrayClean:
            StartCacheCleaning();
            break;
        case kCmdTrayToggle:
            ToggleVisibility();
            break;
        case kCmdCleaningDone:
            OnCleaningFinished();
            break;
        // Handled and ignored: a bare F5 in the window reloads nothing.
        case kCmdAccelF5:
            break;
        default:
            break;
    }
}

void COstrel_ZrDlg::OnHotkey(int id) {
    switch (id) {
        case HOTKEY_REFRESH:
            // Refresh and full screen act only while this window or one it owns is active; the
            // boss key acts always.
            if (view_.IsActive()) Refresh();
            break;
        case HOTKEY_BOSS:
            BossKey();
            break;
        case HOTKEY_FULLSCREEN:
            if (view_.IsActive()) ToggleFullScreen();
            break;
        default:
            break;
    }
}

void COstrel_ZrDlg::OnTimer(int id) {
    // One-shot: stopped after its first tick, so each platform restore gets one fit.
    if (id != kTimerRefit) return;
    FitToWorkArea();
    view_.StopTimer(kTimerRefit);
}

void COstrel_ZrDlg::OnActivate(bool byClick) {
    if (!byClick && !view_.IsMinimised() && m_bFullScreen) view_.RepaintNow();
}

void COstrel_ZrDlg::OnPlatformRestore() {
    // Restored from the taskbar: the window is no longer "minimised by the button", so the
    // boss key hides it again instead of re-laying it out.
    if (view_.IsMinimised()) m_bMinimizedByButton = 0;
    // Only a maximised window is refitted, after kRefitDelayMs, through OnTimer.
    if (m_bMaximized) view_.StartTimer(kTimerRefit, kRefitDelayMs);
}

void COstrel_ZrDlg::OnCloseRequest() {
    ConfirmExit();
    OnCommand(kCmdCancel);
}

void COstrel_ZrDlg::OnTrayNotify(TrayMouse event, int cursorX, int cursorY) {
    switch (event) {
        case TrayMouse::LeftDown:
            view_.FocusView();
            view_.Show();
            view_.BringToFront();
            break;
        case TrayMouse::RightUp:
            view_.BringToFront();
            view_.ShowTrayMenu(cursorX - kTrayMenuOffsetX, cursorY);
            break;
        case TrayMouse::Other:
            break;
    }
}

bool COstrel_ZrDlg::PreTranslateKeyDown(std::uint32_t virtualKey, std::uint32_t modifiers) {
    // F5 with any modifier is not swallowed and passes on like other keys.
    if (virtualKey == kVkReturn || virtualKey == kVkEscape) return false;  // on to the page
    if (virtualKey == kVkF5 && modifiers == 0) {
        OnCommand(kCmdAccelF5);
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ commands

void COstrel_ZrDlg::BossKey() {
    // A window minimised by its button comes back in its last layout, which also ends the
    // minimised state and clears the flag.
    if (m_bMinimizedByButton) {
        view_.Show();
        if (m_bMaximized)
            Maximise();
        else
            Restore();
        view_.BringToFront();
        return;
    }
    ToggleVisibility();
}

void COstrel_ZrDlg::ToggleVisibility() {
    if (view_.IsVisible())
        view_.Hide();
    else
        view_.Show();
}

void COstrel_ZrDlg::Refresh() { view_.RefreshView(); }

bool COstrel_ZrDlg::ConfirmExit() {
    // Any answer but OK keeps the program running.
    if (view_.Ask(kExitCaption, ExitQuestion()) != kIdOk) return false;
    view_.RemoveTrayIcon();
    view_.Quit();
    return true;
}

void COstrel_ZrDlg::SelectServer() {
    if (view_.Ask(kServerCaption, kServerQuestion) != kIdOk) return;
    // A launcher that cannot be started leaves this one running; otherwise the icon goes
    // with the process.
    if (!view_.StartNewLauncher()) return;
    view_.RemoveTrayIcon();
    view_.ExitProcessNow();
}

void COstrel_ZrDlg::StartCacheCleaning() {
    if (cleaning_) return;  // one cleaning at a time; the mask stays until it ends
    cleaning_ = true;
    MaskWindow& mask = view_.Mask();
    // The mask covers the window's screen rectangle and stays, animated every 200 ms, until
    // OnCleaningFinished.
    mask.SetRect(view_.WindowRect());
    mask.StartTimer(kTimerMaskFrame, kMaskFrameMs);
    mask.Show();
    view_.StartCacheCleaningWorker();
}

// Reached through kCmdCleaningDone; only after this can another cleaning start.
void COstrel_ZrDlg::OnCleaningFinished() {
    MaskWindow& mask = view_.Mask();
    mask.StopTimer(kTimerMaskFrame);
    mask.Hide();
    cleaning_ = false;
}

}  // namespace qelmar
