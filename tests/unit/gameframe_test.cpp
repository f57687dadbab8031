// The game window's layouts and commands, against a fake window that behaves like the
// platform's (zoom, minimise, restored placement) and records everything else it is asked.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "gamewindow/gameframe.h"
#include "test_support.h"
#include "widgets/messagebox.h"

namespace qelmar {
namespace {

// Prints geometry as left, top and size so that a failed comparison shows readable numbers, for
// example "(460,190 1000x700)" for the centred window.
std::string Str(const Rect& r) {
    return Format("(%d,%d %dx%d)", r.left, r.top, r.Width(), r.Height());
}

// Stands in for the platform window. The calls a platform would answer (maximise, restore,
// minimise, placement) change its fields the way a real window would. Every other request is
// appended to log as text, so tests can compare the log with the exact sequence they expect.
class FakeWindow : public GameWindowView, public HotkeyTarget {
public:
    // The mask's methods write through this pointer into this window's fields.
    FakeWindow() { mask_.w = this; }
    // A copy would keep a mask that points at the original window, so copying is ruled out.
    FakeWindow(const FakeWindow&) = delete;
    FakeWindow& operator=(const FakeWindow&) = delete;

    // The screen is 1920 x 1080 with a 40-pixel taskbar at the top: the work area does not
    // start at the screen origin.
    Rect screen{0, 0, 1920, 1080};
    // Rect here is left, top, right, bottom: the work area is 1920 by 1040 and starts 40 pixels
    // down.
    Rect work{0, 40, 1920, 1080};

    // An arbitrary starting place, which initialisation must replace.
    Rect rect = RectAt(300, 200, 503, 300);
    // Where Restore returns the window; SetWindowRect moves it only while the window is neither
    // zoomed nor minimised.
    Rect restoredPlacement = rect;
    bool zoomed = false, minimised = false, visible = true, active = true, coversScreen = false;
    Rect viewRect;
    std::map<int, Rect> buttonRects;
    std::map<int, bool> buttonShown;
    std::set<int> timers;

    Rect maskRect;
    bool maskShown = false;
    std::set<int> maskTimers;

    std::deque<int> answers;  // what the player answers, in order; Cancel when none is left
    bool launcherStarts = true;
    std::vector<std::string> log;  // actions that are not geometry

    // The platform.
    void Maximise() override {
        minimised = false;
        zoomed = true;
        coversScreen = false;
        rect = work;
    }
    // From minimised, Restore only un-minimises and keeps the zoom and the place, as a taskbar
    // restore does; otherwise it unzooms and returns to the restored placement.
    void Restore() override {
        if (minimised) {
            minimised = false;
            return;
        }
        zoomed = false;
        coversScreen = false;
        rect = restoredPlacement;
    }
    void Minimise() override { minimised = true; }
    bool IsZoomed() const override { return zoomed; }
    bool IsMinimised() const override { return minimised; }
    bool IsVisible() const override { return visible; }
    // A window counts as active only while it is also visible and not minimised; hotkey cases turn
    // active off to model another window in front.
    bool IsActive() const override { return active && visible && !minimised; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void BringToFront() override {
        log.push_back("front");
        active = true;
    }
    Rect ScreenRect() const override { return screen; }
    Rect WorkArea() const override { return work; }
    Rect WindowRect() const override { return rect; }
    // Placing the window also ends covering the screen.
    void SetWindowRect(const Rect& r) override {
        rect = r;
        coversScreen = false;
        if (!zoomed && !minimised) restoredPlacement = r;
    }
    void CoverScreen(const Rect& r) override {
        rect = r;
        coversScreen = true;
    }
    void SetViewRect(const Rect& r) override { viewRect = r; }
    void PlaceButton(int id, const Rect& r) override { buttonRects[id] = r; }
    void ShowButton(int id, bool show) override { buttonShown[id] = show; }
    void Invalidate() override {}
    void RepaintNow() override { log.push_back("repaint"); }
    void FocusView() override { log.push_back("focus view"); }
    void FocusWindow() override { log.push_back("focus window"); }
    void StartDrag() override { log.push_back("drag"); }
    // Logs the id and the interval, so a test can look for an entry such as "timer 102 10".
    void StartTimer(int id, int ms) override {
        timers.insert(id);
        log.push_back(Format("timer %d %d", id, ms));
    }
    void StopTimer(int id) override { timers.erase(id); }
    void NavigateView(const std::string& url) override { log.push_back("navigate " + url); }
    void RefreshView() override { log.push_back("refresh"); }
    // Each question is logged with its caption and text. The answer comes from the front of
    // answers, and Cancel is returned once they run out, so an unprepared question is declined.
    int Ask(const std::string& caption, const std::string& text) override {
        log.push_back("ask " + caption + " | " + text);
        if (answers.empty()) return kIdCancel;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowTrayMenu(int x, int y) override { log.push_back(Format("menu %d %d", x, y)); }
    void RemoveTrayIcon() override { log.push_back("remove tray icon"); }
    void Quit() override { log.push_back("quit"); }
    bool StartNewLauncher() override {
        log.push_back(launcherStarts ? "start launcher" : "start launcher failed");
        return launcherStarts;
    }
    void ExitProcessNow() override { log.push_back("exit process"); }
    void StartCacheCleaningWorker() override { log.push_back("worker"); }
    MaskWindow& Mask() override { return mask_; }
    HotkeyTarget& Hotkeys() override { return *this; }

    // The mask window.
    struct MaskSide : MaskWindow {
        FakeWindow* w = nullptr;
        void SetRect(const Rect& r) override { w->maskRect = r; }
        void Show() override { w->maskShown = true; }
        void Hide() override { w->maskShown = false; }
        void StartTimer(int id, int ms) override {
            w->maskTimers.insert(id);
            w->log.push_back(Format("mask timer %d %d", id, ms));
        }
        void StopTimer(int id) override { w->maskTimers.erase(id); }
        NativeWindow NativeHandle() const override { return nullptr; }
    } mask_;

    // Hotkey registration.
    bool RegisterHotkey(int id, std::uint32_t, std::uint32_t) override {
        log.push_back(Format("hotkey %d", id));
        return true;
    }
    void UnregisterHotkey(int) override {}

    // Buttons are created visible.
    bool Shown(int id) const {
        auto it = buttonShown.find(id);
        return it == buttonShown.end() || it->second;
    }
    // Entries must match exactly; a prefix does not count.
    bool Logged(const std::string& entry) const {
        for (const auto& l : log)
            if (l == entry) return true;
        return false;
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& l : log) n += l == entry;
        return n;
    }
};

// (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190: a 1000 by 700 window centred on the whole
// screen, not on the work area.
Rect Centred() { return RectAt((1920 - 1000) / 2, (1080 - 700) / 2, 1000, 700); }

// Every button sits 3 pixels from the top at a fixed distance from the right edge W. At W = 1000
// exit spans 972 to 1000, and maximise and restore share the place at 943, since only one of them
// is shown.
void ExpectButtonsLaidOutFor(FakeWindow& w, int W) {
    const struct {
        int id, left, width, height;
    } places[] = {
        {kBtnSelectServer, W - 493, 59, 24}, {kBtnRefresh, W - 429, 78, 24},
        {kBtnClearCache, W - 346, 78, 24},   {kBtnBossKey, W - 263, 97, 24},
        {kBtnFullScreen, W - 161, 59, 24},   {kBtnMinimise, W - 86, 28, 26},
        {kBtnMaximise, W - 57, 28, 26},      {kBtnRestore, W - 57, 28, 26},
        {kBtnExit, W - 28, 28, 26},
    };
    for (const auto& p : places)
        EXPECT_EQ(Str(w.buttonRects[p.id]), Str(RectAt(p.left, 3, p.width, p.height)))
            << "button " << p.id;
}

// All title buttons are shown except exactly one of maximise and restore.
void ExpectStripButtons(FakeWindow& w, bool maximiseShown) {
    for (const auto& b : TitleButtons()) {
        bool expected = true;
        if (b.id == kBtnMaximise) expected = maximiseShown;
        if (b.id == kBtnRestore) expected = !maximiseShown;
        EXPECT_EQ(w.Shown(b.id), expected) << "button " << b.id;
    }
}

enum class Layout { Restored, Maximised, FullScreen };

// The rows of the layout table.
void ExpectLayout(FakeWindow& w, const COstrel_ZrDlg& dlg, Layout layout) {
    switch (layout) {
        case Layout::Restored:
            EXPECT_EQ(Str(w.rect), Str(Centred()));
            EXPECT_FALSE(w.zoomed);
            EXPECT_EQ(Str(w.viewRect), Str(RectAt(0, 30, 1000, 670)));
            ExpectButtonsLaidOutFor(w, 1000);
            ExpectStripButtons(w, true);
            EXPECT_FALSE(dlg.m_bMaximized);
            EXPECT_FALSE(dlg.m_bFullScreen);
            break;
        case Layout::Maximised:
            // The work area's size, at the screen origin.
            EXPECT_EQ(Str(w.rect), Str(RectAt(0, 0, 1920, 1040)));
            EXPECT_FALSE(w.coversScreen);
            EXPECT_TRUE(w.zoomed);
            EXPECT_EQ(Str(w.viewRect), Str(RectAt(0, 30, 1920, 1010)));
            ExpectButtonsLaidOutFor(w, 1920);
            ExpectStripButtons(w, false);
            EXPECT_TRUE(dlg.m_bMaximized);
            EXPECT_FALSE(dlg.m_bFullScreen);
            break;
        case Layout::FullScreen:
            EXPECT_EQ(Str(w.rect), Str(RectAt(0, 0, 1920, 1080)));
            EXPECT_TRUE(w.coversScreen);
            EXPECT_EQ(Str(w.viewRect), Str(RectAt(0, 0, 1920, 1080)));
            for (const auto& b : TitleButtons()) EXPECT_FALSE(w.Shown(b.id)) << b.id;
            EXPECT_TRUE(dlg.m_bFullScreen);
            break;
    }
}

// The platform minimises the window (taskbar) and restores it.
void TaskbarMinimise(FakeWindow& w) { w.minimised = true; }
// The dialog is told before the window restores, so it still sees the window minimised.
void TaskbarRestore(FakeWindow& w, COstrel_ZrDlg& dlg) {
    dlg.OnPlatformRestore();
    w.Restore();
}

// Each test gets a fresh data folder and a window and dialog of its own.
class GameFrameTest : public ::testing::Test {
protected:
    void SetUp() override { test::ResetDataFolder(true); }

    // Clearing the log after initialisation leaves only what the test itself causes.
    void Init(const std::string& address = "http://game.example/play_gamecode/somu/?server=1") {
        dlg.OnInitDialog(address);
        w.log.clear();
    }
    void ExpectLayout(Layout layout) { qelmar::ExpectLayout(w, dlg, layout); }
    void TaskbarMinimise() { qelmar::TaskbarMinimise(w); }
    void TaskbarRestore() { qelmar::TaskbarRestore(w, dlg); }

    FakeWindow w;
    // Declared after w, so the window is constructed before the dialog that takes it.
    COstrel_ZrDlg dlg{w};
};

// The restored placement is set to the centred rect, so a later restore lands centred even though
// the window opens maximised. The log fixes the order: navigate, focus, then hotkeys 2, 3 and 1.
TEST_F(GameFrameTest, InitialisationOpensTheGameMaximisedOverTheWorkArea) {
    dlg.OnInitDialog("http://game.example/play_gamecode/somu/?server=2");
    ExpectLayout(Layout::Maximised);
    EXPECT_EQ(Str(w.restoredPlacement), Str(Centred()));
    EXPECT_EQ(dlg.m_bMinimizedByButton, 0);
    EXPECT_FALSE(w.maskShown);
    // The page is opened, gets the keyboard, and the three hotkeys are registered last.
    std::vector<std::string> expected = {
        "navigate http://game.example/play_gamecode/somu/?server=2", "focus view", "hotkey 2",
        "hotkey 3", "hotkey 1"};
    EXPECT_EQ(w.log, expected);
}

TEST_F(GameFrameTest, AnEmptyGameAddressLeavesTheViewBlank) {
    dlg.OnInitDialog("");
    EXPECT_FALSE(w.Logged("navigate "));
    // rfind from position 0 is a prefix test: no entry may start with "navigate", with or without
    // an address.
    for (const auto& l : w.log) EXPECT_NE(l.rfind("navigate", 0), 0u) << l;
    ExpectLayout(Layout::Maximised);
}

// Every case gets a fresh window and dialog, so no case leaks into the next. Steps run in order
// after initialisation, which leaves the window maximised. Leaving full screen by any route ends
// maximised, even when full screen was entered from restored.
TEST_F(GameFrameTest, LayoutTransitions) {
    using Step = std::function<void(COstrel_ZrDlg&, FakeWindow&)>;
    const Step restoreBtn = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnButton(kBtnRestore); };
    const Step maximiseBtn = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnButton(kBtnMaximise); };
    const Step dblclick = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnStripDoubleClick(); };
    const Step fullBtn = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnButton(kBtnFullScreen); };
    const Step hotkey3 = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnHotkey(HOTKEY_FULLSCREEN); };
    const Step cancel = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnCommand(kCmdCancel); };
    // Models another window in front; hotkey 3 then does nothing, whether in full screen or out of
    // it.
    const Step inactive = [](COstrel_ZrDlg&, FakeWindow& f) { f.active = false; };
    const Step escapeKey = [](COstrel_ZrDlg& d, FakeWindow&) {
        // Escape is passed on, not swallowed, and full screen stays in place.
        EXPECT_FALSE(d.PreTranslateKeyDown(kVkEscape, 0));
    };
    const Step altF4 = [](COstrel_ZrDlg& d, FakeWindow&) { d.OnCloseRequest(); };
    const struct {
        const char* name;
        std::vector<Step> steps;
        Layout layout;
    } cases[] = {
        {"restore button", {restoreBtn}, Layout::Restored},
        {"restore then maximise button", {restoreBtn, maximiseBtn}, Layout::Maximised},
        {"double click restores", {dblclick}, Layout::Restored},
        {"double click twice maximises", {dblclick, dblclick}, Layout::Maximised},
        {"restore button then double click", {restoreBtn, dblclick}, Layout::Maximised},
        {"full screen button", {fullBtn}, Layout::FullScreen},
        {"full screen hotkey", {hotkey3}, Layout::FullScreen},
        {"hotkey 3 leaves full screen", {fullBtn, hotkey3}, Layout::Maximised},
        {"cancel leaves full screen", {fullBtn, cancel}, Layout::Maximised},
        {"cancel outside full screen changes nothing", {restoreBtn, cancel}, Layout::Restored},
        {"full screen from restored ends maximised",
         {restoreBtn, hotkey3, hotkey3},
         Layout::Maximised},
        {"full screen button from restored, then cancel",
         {restoreBtn, fullBtn, cancel},
         Layout::Maximised},
        {"hotkey 3 while another window is in front does nothing",
         {inactive, hotkey3},
         Layout::Maximised},
        {"nor does it leave full screen", {fullBtn, inactive, hotkey3}, Layout::FullScreen},
        {"Escape does not leave full screen", {fullBtn, escapeKey}, Layout::FullScreen},
        {"Alt+F4 in full screen leaves it", {fullBtn, altF4}, Layout::Maximised},
        {"Alt+F4 restored keeps the layout", {restoreBtn, altF4}, Layout::Restored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow f;
        COstrel_ZrDlg d(f);
        d.OnInitDialog("http://game.example/");
        for (const auto& step : c.steps) step(d, f);
        qelmar::ExpectLayout(f, d, c.layout);
    }
}

TEST_F(GameFrameTest, TheStripDragsOnlyTheRestoredWindow) {
    Init();
    // While maximised, a press on the strip starts no drag.
    dlg.OnStripMouseDown();
    EXPECT_FALSE(w.Logged("drag"));
    dlg.OnButton(kBtnRestore);
    dlg.OnStripMouseDown();
    EXPECT_TRUE(w.Logged("drag"));
    // A drag moves the restored placement; a double click and back returns there.
    Rect moved = RectAt(40, 50, 1000, 700);
    // Stands for where a drag leaves the restored window; the fake records it as the restored
    // placement.
    w.SetWindowRect(moved);
    dlg.OnStripDoubleClick();
    ExpectLayout(Layout::Maximised);
    dlg.OnStripDoubleClick();
    EXPECT_EQ(Str(w.rect), Str(moved));
    EXPECT_EQ(w.Count("focus view"), 2);  // a double click gives the page the keyboard
}

TEST_F(GameFrameTest, MaximiseGivesTheWindowItselfTheKeyboard) {
    Init();
    dlg.OnButton(kBtnRestore);
    w.log.clear();
    dlg.OnButton(kBtnMaximise);
    // Maximising logs nothing but focusing the window itself, not the page.
    EXPECT_EQ(w.log, std::vector<std::string>{"focus window"});
}

TEST(GameFrame, BossKey) {
    test::ResetDataFolder(true);
    using Before = std::function<void(FakeWindow&, COstrel_ZrDlg&)>;
    // visible and minimised are the window's state after the hotkey; maximisedLayout and
    // restoredLayout ask for the full check of that layout.
    const struct {
        const char* name;
        Before before;
        bool visible, minimised;
        bool maximisedLayout, restoredLayout;
        bool front;  // re-laid out and brought to the front
    } cases[] = {
        {"visible window is hidden", [](FakeWindow&, COstrel_ZrDlg&) {}, false, false, false, false,
         false},
        {"hidden window is shown", [](FakeWindow&, COstrel_ZrDlg& d) { d.BossKey(); }, true, false,
         true, false, false},
        {"after the minimise button, maximised: shown maximised",
         [](FakeWindow&, COstrel_ZrDlg& d) { d.OnButton(kBtnMinimise); }, true, false, true, false,
         true},
        {"after the minimise button, restored: shown restored",
         [](FakeWindow&, COstrel_ZrDlg& d) {
             d.OnButton(kBtnRestore);
             d.OnButton(kBtnMinimise);
         },
         true, false, false, true, true},
        {"after a taskbar minimise: hidden, still minimised",
         [](FakeWindow& f, COstrel_ZrDlg&) { TaskbarMinimise(f); }, false, true, false, false,
         false},
        {"after a taskbar minimise, twice: shown, still minimised",
         [](FakeWindow& f, COstrel_ZrDlg& d) {
             TaskbarMinimise(f);
             d.BossKey();
         },
         true, true, false, false, false},
        {"after the minimise button and a taskbar restore: hidden",
         [](FakeWindow& f, COstrel_ZrDlg& d) {
             d.OnButton(kBtnMinimise);
             TaskbarRestore(f, d);
         },
         false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow f;
        COstrel_ZrDlg d(f);
        d.OnInitDialog("http://game.example/");
        // The before-step runs after initialisation and the log is cleared after it, so front
        // records only what the hotkey itself did.
        c.before(f, d);
        f.log.clear();
        d.OnHotkey(HOTKEY_BOSS);
        EXPECT_EQ(f.visible, c.visible);
        EXPECT_EQ(f.minimised, c.minimised);
        if (c.maximisedLayout) ExpectLayout(f, d, Layout::Maximised);
        if (c.restoredLayout) ExpectLayout(f, d, Layout::Restored);
        // Only the return from the minimise button re-lays the window out and brings it to
        // the front; a plain show or hide does neither.
        EXPECT_EQ(f.Logged("front"), c.front);
        // Every path, including the return from the minimise button, ends with the flag cleared.
        EXPECT_EQ(d.m_bMinimizedByButton, 0);
    }
}

TEST_F(GameFrameTest, TheMinimiseButtonGivesThePageTheKeyboardFirst) {
    Init();
    dlg.OnButton(kBtnMinimise);
    EXPECT_TRUE(w.minimised);
    EXPECT_EQ(dlg.m_bMinimizedByButton, 1);
    // Only the page's focus is logged, given before the window minimises. The flag set to 1 is
    // what lets a later boss key re-lay the window out and bring it to the front.
    EXPECT_EQ(w.log, std::vector<std::string>{"focus view"});
}

TEST_F(GameFrameTest, BossKeyWorksFromAnyWindowAndItsButtonOnlyHides) {
    Init();
    // Unlike the refresh and full-screen hotkeys, the boss key acts while another window is in
    // front.
    w.active = false;
    dlg.OnHotkey(HOTKEY_BOSS);
    EXPECT_FALSE(w.visible);
    dlg.OnHotkey(HOTKEY_BOSS);
    EXPECT_TRUE(w.visible);
    dlg.OnButton(kBtnBossKey);
    EXPECT_FALSE(w.visible);
    // The button only hides: pressed while the window is hidden, it leaves the window hidden.
    dlg.OnButton(kBtnBossKey);
    EXPECT_FALSE(w.visible);
    ExpectLayout(Layout::Maximised);  // hiding keeps the layout
}

TEST_F(GameFrameTest, TaskbarRestoreOfTheMaximisedWindowRefitsItOnTimer102) {
    // A taskbar restore of the maximised window starts timer 102 at 10 ms. When that timer fires,
    // the window is put back over the work area whatever the platform did meanwhile, and the timer
    // is stopped.
    Init();
    TaskbarMinimise();
    TaskbarRestore();
    EXPECT_TRUE(w.Logged("timer 102 10"));
    w.rect = RectAt(5, 5, 800, 600);  // where the platform put it back
    dlg.OnTimer(kTimerMaskFrame);     // another timer does nothing
    EXPECT_EQ(Str(w.rect), Str(RectAt(5, 5, 800, 600)));
    dlg.OnTimer(kTimerRefit);
    EXPECT_EQ(Str(w.rect), Str(RectAt(0, 0, 1920, 1040)));
    EXPECT_EQ(Str(w.viewRect), Str(RectAt(0, 30, 1920, 1010)));
    EXPECT_EQ(w.timers.count(kTimerRefit), 0u);

    // Restored: no refit.
    dlg.OnButton(kBtnRestore);
    w.log.clear();
    TaskbarMinimise();
    TaskbarRestore();
    EXPECT_FALSE(w.Logged("timer 102 10"));
    ExpectLayout(Layout::Restored);
}

TEST_F(GameFrameTest, RefreshOnlyWhileActiveOrByButton) {
    // The refresh hotkey acts only while the window is active; the button refreshes regardless,
    // and an unknown hotkey id does nothing.
    Init();
    dlg.OnHotkey(HOTKEY_REFRESH);
    EXPECT_EQ(w.Count("refresh"), 1);
    w.active = false;
    dlg.OnHotkey(HOTKEY_REFRESH);
    EXPECT_EQ(w.Count("refresh"), 1);
    dlg.OnButton(kBtnRefresh);
    EXPECT_EQ(w.Count("refresh"), 2);
    dlg.OnHotkey(7);  // an unknown identifier
    EXPECT_EQ(w.Count("refresh"), 2);
}

TEST_F(GameFrameTest, KeysInsideTheWindow) {
    Init();
    const struct {
        std::uint32_t vk, mods;
        bool swallowed;
    } cases[] = {
        {kVkF5, 0, true},      {kVkF5, kModControl, false},
        {kVkReturn, 0, false}, {kVkEscape, 0, false},
        {0x41, 0, false},      {0x7A, 0, false},
    };
    // Only plain F5 is swallowed; with Control held, and for every other key listed, the key is
    // passed on.
    for (const auto& c : cases)
        EXPECT_EQ(dlg.PreTranslateKeyDown(c.vk, c.mods), c.swallowed) << c.vk << "/" << c.mods;
    EXPECT_FALSE(w.Logged("refresh"));  // F5 inside the window does not refresh
    EXPECT_FALSE(w.Logged("quit"));
}

TEST_F(GameFrameTest, ExitAsksFirst) {
    const std::string ask = "ask 关闭提示 | 是否退出Qelmar极速登录器？";
    const struct {
        const char* name;
        std::function<void(COstrel_ZrDlg&)> source;
    } sources[] = {
        {"exit button", [](COstrel_ZrDlg& d) { d.OnButton(kBtnExit); }},
        {"tray menu", [](COstrel_ZrDlg& d) { d.OnCommand(kCmdTrayExit); }},
        {"Alt+F4", [](COstrel_ZrDlg& d) { d.OnCloseRequest(); }},
    };
    // Init runs again for each source and clears the log. Cancel leaves only the question and the
    // layout; OK then removes the tray icon before quitting.
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        Init();
        w.answers = {kIdCancel};
        s.source(dlg);
        EXPECT_EQ(w.log, std::vector<std::string>{ask});
        ExpectLayout(Layout::Maximised);

        w.log.clear();
        w.answers = {kIdOk};
        s.source(dlg);
        EXPECT_EQ(w.log, (std::vector<std::string>{ask, "remove tray icon", "quit"}));
    }
}

TEST_F(GameFrameTest, AltF4InFullScreenAsksThenLeavesFullScreenWhateverTheAnswer) {
    // Whatever the answer, the window is maximised afterwards, and it quits only on OK.
    for (int answer : {kIdOk, kIdCancel}) {
        Init();
        dlg.OnButton(kBtnFullScreen);
        w.answers = {answer};
        dlg.OnCloseRequest();
        EXPECT_TRUE(w.Logged("ask 关闭提示 | 是否退出Qelmar极速登录器？"));
        EXPECT_EQ(w.Logged("quit"), answer == kIdOk);
        ExpectLayout(Layout::Maximised);
    }
}

TEST_F(GameFrameTest, ServerSelectionRestartsTheLauncher) {
    const std::string ask = "ask 选服 | 您是否退出当前服务器，重新选择新服务器？";
    const struct {
        int answer;
        bool starts;
        std::vector<std::string> log;
    } cases[] = {
        {kIdOk, true, {ask, "start launcher", "remove tray icon", "exit process"}},
        // A launcher that cannot be started leaves this one running, icon and all.
        {kIdOk, false, {ask, "start launcher failed"}},
        {kIdCancel, true, {ask}},
    };
    // OK with a launcher that starts removes the icon and ends the process outright rather than
    // quitting; a failed start stops right after the attempt.
    for (const auto& c : cases) {
        Init();
        w.answers = {c.answer};
        w.launcherStarts = c.starts;
        dlg.OnButton(kBtnSelectServer);
        EXPECT_EQ(w.log, c.log);
    }
}

TEST_F(GameFrameTest, CacheCleaningRunsUnderTheMaskOneAtATime) {
    Init();
    dlg.OnButton(kBtnRestore);
    w.log.clear();
    // The mask covers the window as it stands, here the centred restored rect. Its timer 5000 is
    // started with 200 ms before the worker starts.
    dlg.OnButton(kBtnClearCache);
    EXPECT_TRUE(w.maskShown);
    EXPECT_EQ(Str(w.maskRect), Str(Centred()));
    EXPECT_EQ(w.log, (std::vector<std::string>{"mask timer 5000 200", "worker"}));
    EXPECT_TRUE(dlg.IsCleaning());

    // A second request, from the tray, while it runs is ignored; the mask stays.
    dlg.OnCommand(kCmdTrayClean);
    EXPECT_EQ(w.Count("worker"), 1);
    EXPECT_TRUE(w.maskShown);

    // The done command hides the mask, stops every mask timer and ends the cleaning, so the next
    // request starts a new worker.
    dlg.OnCommand(kCmdCleaningDone);
    EXPECT_FALSE(w.maskShown);
    EXPECT_TRUE(w.maskTimers.empty());
    EXPECT_FALSE(dlg.IsCleaning());

    // The next one, over the maximised window, from the tray.
    dlg.OnButton(kBtnMaximise);
    dlg.OnCommand(kCmdTrayClean);
    EXPECT_EQ(w.Count("worker"), 2);
    // This time the mask follows the maximised window's rect.
    EXPECT_EQ(Str(w.maskRect), Str(RectAt(0, 0, 1920, 1040)));
    EXPECT_TRUE(w.maskShown);
}

TEST_F(GameFrameTest, TrayIcon) {
    Init();
    // Right release: the window comes to the front and the menu opens 130 px left of the cursor.
    dlg.OnTrayNotify(TrayMouse::RightUp, 1800, 1060);
    EXPECT_EQ(w.log, (std::vector<std::string>{"front", "menu 1670 1060"}));
    w.log.clear();
    // Any other mouse event on the icon is ignored.
    dlg.OnTrayNotify(TrayMouse::Other, 1800, 1060);
    EXPECT_TRUE(w.log.empty());

    // Left press after the boss key: shown again in its layout, in front.
    dlg.OnHotkey(HOTKEY_BOSS);
    dlg.OnTrayNotify(TrayMouse::LeftDown, 1800, 1060);
    EXPECT_TRUE(w.visible);
    // The page gets the keyboard before the window comes to the front.
    EXPECT_EQ(w.log, (std::vector<std::string>{"focus view", "front"}));
    ExpectLayout(Layout::Maximised);

    // Left press while minimised: in front, still minimised.
    TaskbarMinimise();
    dlg.OnTrayNotify(TrayMouse::LeftDown, 1800, 1060);
    EXPECT_TRUE(w.minimised);

    // The menu's show/hide toggles.
    dlg.OnCommand(kCmdTrayToggle);
    EXPECT_FALSE(w.visible);
    dlg.OnCommand(kCmdTrayToggle);
    EXPECT_TRUE(w.visible);
}

TEST_F(GameFrameTest, ActivationRepaintsOnlyInFullScreen) {
    Init();
    // Deactivation repaints only in full screen, and activation never repaints.
    dlg.OnActivate(false);
    EXPECT_FALSE(w.Logged("repaint"));
    dlg.OnButton(kBtnFullScreen);
    w.log.clear();
    dlg.OnActivate(true);
    EXPECT_FALSE(w.Logged("repaint"));
    dlg.OnActivate(false);
    EXPECT_TRUE(w.Logged("repaint"));
}

TEST(TitleStrip, PiecesStartAtTheirOwnLeftEdges) {
    const struct {
        int width;
        bool fullScreen;
        std::vector<std::string> pieces;
    } cases[] = {
        {1000, false, {"203@0+203", "172@203+705", "206@908+92"}},
        {1920, false, {"203@0+203", "172@203+1625", "206@1828+92"}},
        {1920, true, {}},
        // Narrower than the two end pieces: no middle, the right piece over the left.
        {250, false, {"203@0+203", "206@158+92"}},
    };
    // Pieces are printed as image, left edge and width. At 1000 the middle spans what the two ends
    // leave, 1000 - 203 - 92 = 705 from 203, and the right piece starts at 1000 - 92 = 908. At 250
    // the right piece starts at 158, over the left one, because no room is left for a middle.
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& p : TitleStripPlan(c.width, c.fullScreen, 203, 1, 92))
            got.push_back(Format("%d@%d+%d", p.image, p.x, p.width));
        EXPECT_EQ(got, c.pieces) << c.width;
    }
    // A middle image that failed to load leaves the middle out.
    EXPECT_EQ(TitleStripPlan(1000, false, 203, 0, 92).size(), 2u);
}

TEST(TitleStrip, ButtonsCarryTheirFacesAndTips) {
    const struct {
        int id, normal, hover, pressed;
        std::string toolTip;
    } expected[] = {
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
    const auto& buttons = TitleButtons();
    // Equal counts, plus each id found exactly once, means no button is missing, duplicated or
    // extra.
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        int found = 0;
        for (const auto& b : buttons) {
            if (b.id != e.id) continue;
            ++found;
            EXPECT_EQ(b.normal, e.normal);
            EXPECT_EQ(b.hover, e.hover);
            EXPECT_EQ(b.pressed, e.pressed);
            EXPECT_EQ(b.toolTip, e.toolTip);
        }
        EXPECT_EQ(found, 1);
    }
}

}  // namespace
}  // namespace qelmar
