/*
 * Tests the wait mask's spinner: frames 276 to 279 turning one per tick of kTimerMaskFrame, each
 * tick repainting only the spinner's rectangle, and where the spinner and its text sit for a given
 * client size. FakeMask stands in for the view, giving the client size and image sizes and
 * recording repaints. RecordingMaskWindow owns a model and passes ticks on only for timers it has
 * started. MaskOwner is a game window whose only working part is that mask, so COstrel_ZrDlg's
 * cleaning commands show and hide it, and the test checks that the frame counter survives a
 * hiding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gamewindow/gameframe.h"
#include "widgets/menban.h"
#include "widgets/messagebox.h"

namespace qelmar {
namespace {

class FakeMask : public MaskView {
public:
    // With 32×32 frames this puts the spinner at ((1000−32)/2, (700−32)/2 − 40) = (484, 294).
    int w = 1000, h = 700;
    std::map<int, std::pair<int, int>> sizes = {
        {276, {32, 32}}, {277, {32, 32}}, {278, {32, 32}}, {279, {32, 32}}};
    std::vector<Rect> repainted;
    int ClientWidth() const override { return w; }
    int ClientHeight() const override { return h; }
    // An image missing from sizes reports zero width and height, the way a frame that failed to
    // load does.
    int ImageWidth(int image) const override {
        auto it = sizes.find(image);
        return it == sizes.end() ? 0 : it->second.first;
    }
    int ImageHeight(int image) const override {
        auto it = sizes.find(image);
        return it == sizes.end() ? 0 : it->second.second;
    }
    void RepaintRect(const Rect& r) override { repainted.push_back(r); }
};

TEST(Mask, FramesTurnOnTimer5000) {
    FakeMask view;
    CMenbanDlg mask(view);
    mask.OnInitDialog();
    EXPECT_EQ(mask.CurrentFrame(), 276);
    std::vector<int> shown;
    for (int tick = 0; tick < 10; ++tick) {
        mask.OnTimer(kTimerMaskFrame);
        shown.push_back(mask.CurrentFrame());
    }
    // 276 stays for the first tick, then one frame per tick.
    EXPECT_EQ(shown, (std::vector<int>{276, 277, 278, 279, 276, 277, 278, 279, 276, 277}));
    // The counter runs on through the cycle.
    mask.OnTimer(kTimerMaskFrame);
    // The eleventh tick gives frame 276 + (11 − 1) mod 4 = 278.
    EXPECT_EQ(mask.CurrentFrame(), 278);
    // Each tick repaints the spinner only.
    ASSERT_EQ(view.repainted.size(), 11u);
    for (const Rect& r : view.repainted) EXPECT_EQ(r, RectAt(484, 294, 32, 32));

    // Other timers change nothing.
    mask.OnTimer(102);
    // Neither id is the frame timer, so neither moves the frame or repaints.
    mask.OnTimer(0);
    EXPECT_EQ(mask.CurrentFrame(), 278);
    EXPECT_EQ(view.repainted.size(), 11u);
}

// A mask window as the editions build it: its model is set up once, when the window is
// created, and its timer reaches the model only while it runs. It records what the game
// window asks of it.
class RecordingMaskWindow : public MaskWindow {
public:
    // Without this set-up the model would not start at frame 276 before the first tick.
    RecordingMaskWindow() { model.OnInitDialog(); }

    // Only the client size changes, so the model lays out against the mask's own rectangle.
    void SetRect(const Rect& r) override {
        view.w = r.Width();
        view.h = r.Height();
    }
    void Show() override { log.push_back("show"); }
    void Hide() override { log.push_back("hide"); }
    void StartTimer(int id, int periodMs) override {
        timers.insert(id);
        log.push_back("timer " + std::to_string(id) + " " + std::to_string(periodMs));
    }
    void StopTimer(int id) override {
        timers.erase(id);
        log.push_back("stop " + std::to_string(id));
    }
    NativeWindow NativeHandle() const override { return nullptr; }
    // One period of time passes.
    void Tick() {
        // Iterates over a copy because a timer handler may stop a timer and erase it from the set;
        // a stopped timer reaches the model no more.
        for (int id : std::set<int>(timers)) model.OnTimer(id);
    }

    FakeMask view;
    CMenbanDlg model{view};
    std::set<int> timers;
    std::vector<std::string> log;
};

// The game window, as far as the cleaning's mask goes.
class MaskOwner : public GameWindowView, public HotkeyTarget {
public:
    RecordingMaskWindow mask;

    void Maximise() override {}
    void Restore() override {}
    void Minimise() override {}
    bool IsZoomed() const override { return false; }
    bool IsMinimised() const override { return false; }
    bool IsVisible() const override { return true; }
    bool IsActive() const override { return true; }
    void Show() override {}
    void Hide() override {}
    void BringToFront() override {}
    // The window rectangle is 1000×700, the same as FakeMask's default client size.
    Rect ScreenRect() const override { return RectAt(0, 0, 1920, 1080); }
    Rect WorkArea() const override { return RectAt(0, 0, 1920, 1040); }
    Rect WindowRect() const override { return RectAt(460, 190, 1000, 700); }
    void SetWindowRect(const Rect&) override {}
    void CoverScreen(const Rect&) override {}
    void SetViewRect(const Rect&) override {}
    void PlaceButton(int, const Rect&) override {}
    void ShowButton(int, bool) override {}
    void Invalidate() override {}
    void RepaintNow() override {}
    void FocusView() override {}
    void FocusWindow() override {}
    void StartDrag() override {}
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
    void NavigateView(const std::string&) override {}
    void RefreshView() override {}
    // Cancel, so any question the dialog asks is declined.
    int Ask(const std::string&, const std::string&) override { return kIdCancel; }
    void ShowTrayMenu(int, int) override {}
    void RemoveTrayIcon() override {}
    void Quit() override {}
    bool StartNewLauncher() override { return false; }
    void ExitProcessNow() override {}
    void StartCacheCleaningWorker() override {}
    MaskWindow& Mask() override { return mask; }
    HotkeyTarget& Hotkeys() override { return *this; }
    bool RegisterHotkey(int, std::uint32_t, std::uint32_t) override { return true; }
    void UnregisterHotkey(int) override {}
};

// Hiding the mask stops its timer, not its counter: the next showing goes on from the frame
// after the last one shown, however long the mask stayed hidden.
TEST(Mask, FramesKeepTheirPlaceAcrossShowings) {
    MaskOwner window;
    COstrel_ZrDlg dlg(window);
    RecordingMaskWindow& mask = window.mask;
    auto frames = [&mask](int ticks) {
        std::vector<int> shown;
        for (int i = 0; i < ticks; ++i) {
            mask.Tick();
            shown.push_back(mask.model.CurrentFrame());
        }
        return shown;
    };

    // Starts timer 5000 with a 200 ms period and shows the mask, as the log at the end records.
    dlg.OnButton(kBtnClearCache);
    EXPECT_EQ(frames(6), (std::vector<int>{276, 277, 278, 279, 276, 277}));
    EXPECT_EQ(mask.model.FrameCounter(), 3);

    // Stops the timer and hides the mask, so the ticks that follow reach nothing.
    dlg.OnCommand(kCmdCleaningDone);
    EXPECT_EQ(frames(3), (std::vector<int>{277, 277, 277}));  // hidden: nothing turns
    EXPECT_EQ(mask.model.FrameCounter(), 3);

    // Shows the mask again: it resumes at 278, the frame after the last one shown, not at 276.
    dlg.OnCommand(kCmdTrayClean);
    EXPECT_EQ(frames(3), (std::vector<int>{278, 279, 276}));
    // Six ticks while first shown plus three while shown again; hidden ticks repaint nothing.
    EXPECT_EQ(mask.view.repainted.size(), 9u);
    EXPECT_EQ(mask.log, (std::vector<std::string>{"timer 5000 200", "show", "stop 5000", "hide",
                                                  "timer 5000 200", "show"}));
}

TEST(Mask, SpinnerFortyPixelsAboveTheCentreTextCentred) {
    const struct {
        int w, h, fw, fh;
        Rect frame, text;
    } cases[] = {
        {1000, 700, 32, 32, RectAt(484, 294, 32, 32), RectAt(400, 334, 200, 31)},
        {1920, 1040, 40, 30, RectAt(940, 465, 40, 30), RectAt(860, 504, 200, 31)},
        {1001, 701, 32, 33, RectAt(484, 294, 32, 33), RectAt(400, 335, 200, 31)},
        // Smaller than the frame: halves rounded down for the frame, toward zero for the text.
        {31, 20, 32, 32, RectAt(-1, -46, 32, 32), RectAt(-84, -5, 200, 31)},
    };
    // Text: x = (w − 200)/2 and y = (h − 31)/2, truncated, so 1000×700 gives (400, 334) and 31×20
    // gives (−84, −5). Frame: ((w − fw)/2, (h − fh)/2 − 40), floored, so 31×20 gives (−1, −46).
    for (const auto& c : cases) {
        FakeMask view;
        view.w = c.w;
        view.h = c.h;
        view.sizes[276] = {c.fw, c.fh};
        CMenbanDlg mask(view);
        mask.OnInitDialog();
        // FrameRect takes the frame size from image 276, which each case overrides.
        EXPECT_EQ(mask.FrameRect(c.w, c.h), c.frame) << c.w << "x" << c.h;
        EXPECT_EQ(CMenbanDlg::TextRect(c.w, c.h), c.text) << c.w << "x" << c.h;
    }
}

TEST(Mask, AFrameThatFailedToLoadHasNoArea) {
    FakeMask view;
    // Frame 277 now has no size, like an image that failed to load.
    view.sizes.erase(277);
    CMenbanDlg mask(view);
    mask.OnInitDialog();
    mask.OnTimer(kTimerMaskFrame);
    mask.OnTimer(kTimerMaskFrame);
    // The second tick shows 277, and its repaint rectangle has zero width.
    EXPECT_EQ(mask.CurrentFrame(), 277);
    EXPECT_EQ(view.repainted.back().Width(), 0);
}

}  // namespace
}  // namespace qelmar
