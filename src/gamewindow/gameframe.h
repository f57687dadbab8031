// The game window's behaviour: its layouts (restored, maximised, full screen), the title
// strip, and what its buttons, tray commands, hotkeys and keys do. The window itself (Win32 or
// GTK) implements GameWindowView and forwards its events to COstrel_ZrDlg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/webbrowser.h"
#include "gamewindow/hotkeys.h"

namespace qelmar {

// The rectangle at (x, y) of w x h pixels.
inline Rect RectAt(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

// Controls and commands of the game window.
enum GameControl {
    kBtnExit = 1001,
    kBtnRestore = 1004,
    kBtnMinimise = 1005,
    kBtnFullScreen = 1006,
    kBtnBossKey = 1007,
    kBtnSelectServer = 1009,
    kBtnMaximise = 1010,
    kBtnRefresh = 1023,
    kBtnClearCache = 1032,
};
enum GameCommand {
    kCmdCancel = 2,            // IDCANCEL
    kCmdCleaningDone = 10002,  // sent by the cache-cleaning worker when it has finished
    kCmdTrayToggle = 32775,    // "隐藏/显示(F10)"
    kCmdTrayClean = 32776,     // "清理缓存"
    kCmdTrayExit = 32777,      // "退出"
    kCmdAccelF5 = 32778,       // F5 inside the window: swallowed
};
constexpr int kTimerRefit = 102;
constexpr int kTimerMaskFrame = 5000;
constexpr int kRefitDelayMs = 10;
constexpr int kMaskFrameMs = 200;
constexpr int kTitleStripHeight = 30;
constexpr int kRestoredWidth = 1000;
constexpr int kRestoredHeight = 700;
constexpr int kTrayMenuOffsetX = 130;
constexpr int kGameIconId = 273;

// A title-strip button: its control, its three PNG faces and its tool tip ("" for none).
struct TitleButtonSpec {
    int id;
    int normal, hover, pressed;
    const char* toolTip;
};
const std::vector<TitleButtonSpec>& TitleButtons();

// Title-strip images: left piece (carries the title artwork), middle (tiled), right.
constexpr int kStripLeftImage = 203;
constexpr int kStripMiddleImage = 172;
constexpr int kStripRightImage = 206;

// One piece of the title strip: image `image` tiled over [x, x + width) from y = 0, its
// texture origin at x.
struct StripPiece {
    int image;
    int x;
    int width;
};
// The pieces for a client area `clientWidth` wide, given the widths of the three images.
// Empty in full screen. A piece that would have no width is left out.
std::vector<StripPiece> TitleStripPlan(int clientWidth, bool fullScreen, int leftWidth,
                                       int middleWidth, int rightWidth);

// The overlay mask as the game window drives it.
class MaskWindow {
public:
    virtual ~MaskWindow() = default;
    virtual void SetRect(const Rect& screenRect) = 0;  // z-order unchanged
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;
    // The mask's own window. While shown it holds the keyboard, and the game window does not
    // count as active under it.
    virtual NativeWindow NativeHandle() const = 0;
};

// What the game window's behaviour needs of its platform window. Coordinates of the window are
// screen coordinates; those of the view and the buttons are client coordinates. The window has
// no frame, so its client area is as large as the window.
class GameWindowView {
public:
    virtual ~GameWindowView() = default;

    // Platform window state. Maximise and Restore are the platform's zoom commands: a
    // restore brings back the restored placement (the last rectangle the window had while
    // neither zoomed nor minimised); either one also ends a minimised state.
    virtual void Maximise() = 0;
    virtual void Restore() = 0;
    virtual void Minimise() = 0;
    virtual bool IsZoomed() const = 0;
    virtual bool IsMinimised() const = 0;
    virtual bool IsVisible() const = 0;  // shown (a minimised window counts as shown)
    // The window, or a window it owns, is the active top-level window.
    virtual bool IsActive() const = 0;
    virtual void Show() = 0;          // a minimised window stays minimised
    virtual void Hide() = 0;          // off the screen and off the taskbar
    virtual void BringToFront() = 0;  // foreground, without ending a minimised state

    virtual Rect ScreenRect() const = 0;  // the whole screen
    virtual Rect WorkArea() const = 0;    // the screen less taskbars and docks
    virtual Rect WindowRect() const = 0;
    virtual void SetWindowRect(const Rect& r) = 0;
    // Places the window over the whole screen, above taskbars and docks, until the next
    // SetWindowRect or Restore.
    virtual void CoverScreen(const Rect& screen) = 0;
    virtual void SetViewRect(const Rect& clientRect) = 0;
    virtual void PlaceButton(int id, const Rect& clientRect) = 0;
    virtual void ShowButton(int id, bool show) = 0;
    virtual void Invalidate() = 0;  // repaint the whole window soon
    virtual void RepaintNow() = 0;  // repaint the whole window at once

    virtual void FocusView() = 0;    // the keyboard goes to the game page
    virtual void FocusWindow() = 0;  // the keyboard goes to the window itself
    virtual void StartDrag() = 0;    // move the window with the pressed mouse button
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;

    virtual void NavigateView(const std::string& url) = 0;
    virtual void RefreshView() = 0;

    // The skinned yes/no box, modal over the window: kIdOk (1) or kIdCancel (2).
    virtual int Ask(const std::string& caption, const std::string& text) = 0;
    virtual void ShowTrayMenu(int x, int y) = 0;
    virtual void RemoveTrayIcon() = 0;    // nothing when it is not there
    virtual void Quit() = 0;              // ends the window's loop; the program then ends
    virtual bool StartNewLauncher() = 0;  // the running program again, without arguments
    virtual void ExitProcessNow() = 0;    // ends the process at once, exit code 0
    // Starts the cache-cleaning worker; it reports kCmdCleaningDone through OnCommand.
    virtual void StartCacheCleaningWorker() = 0;

    virtual MaskWindow& Mask() = 0;
    virtual HotkeyTarget& Hotkeys() = 0;
};

enum class TrayMouse { LeftDown, RightUp, Other };

class COstrel_ZrDlg {
public:
    explicit COstrel_ZrDlg(GameWindowView& view) : view_(view) {}

    // The window's set-up once the login has produced `gameAddress` (it may be empty): places
    // the view, opens the address, centres the window (its restored placement), maximises it,
    // hides the mask and registers the hotkeys.
    void OnInitDialog(const std::string& gameAddress);

    // Events of the window.
    void OnButton(int id);
    void OnCommand(int id);  // tray commands, IDCANCEL, the cleaning's end, the F5 accelerator
    void OnHotkey(int id);
    void OnTimer(int id);
    void OnStripMouseDown();
    void OnStripDoubleClick();
    void OnActivate(bool byClick);
    // The platform restored the window (taskbar, window manager).
    void OnPlatformRestore();
    // The platform asked to close the window (Alt+F4, the taskbar's close): the exit
    // confirmation, then whatever the answer the cancel command.
    void OnCloseRequest();
    void OnTrayNotify(TrayMouse event, int cursorX, int cursorY);
    // A key pressed inside the window: true when the window swallows it.
    bool PreTranslateKeyDown(std::uint32_t virtualKey, std::uint32_t modifiers);

    // Commands.
    void Maximise();  // button 1010
    void Restore();   // button 1004
    void MinimiseByButton();
    void EnterFullScreen(bool fromButton);
    void LeaveFullScreen(bool fromHotkey);
    void ToggleFullScreen();
    void BossKey();
    void ToggleVisibility();
    void Refresh();
    bool ConfirmExit();  // true when the player confirmed
    void SelectServer();
    void StartCacheCleaning();
    void OnCleaningFinished();

    // Layout helpers.
    void LayoutTitleButtons();
    void ShowTitleButtons(bool show);
    void FitToWorkArea();

    bool m_bFullScreen = false;
    bool m_bMaximized = false;
    std::int32_t m_bMinimizedByButton = 0;
    bool IsCleaning() const { return cleaning_; }

private:
    void RestoredViewLayout();

    GameWindowView& view_;
    bool cleaning_ = false;
};

// Texts of the window (the exit question is the message box's, shared with the login).
extern const char kServerCaption[];
extern const char kServerQuestion[];

}  // namespace qelmar
