// The tray icon of the Windows edition in a test host, driven by trayicon_test.py under Wine
// with a real tray (trayer). The host shows a stand-in game window, adds the icon and walks
// through the steps below; it writes one line per step on its standard output, and where
// the driver has to look at the screen first it waits for a line on its standard input.
//
//   added                     the icon is up; the driver clicks it with the left button
//   left-down X Y             notify(LeftDown) at the cursor; the driver right-clicks
//   right-up X Y              notify(RightUp); the host opens the menu at X-130, Y
//   menu L T R B|X Y|A|B|C    the open menu: its rectangle, the centre of its third item and
//                             its three texts; the driver clicks the third item
//   command N                 onCommand(N) after the menu has closed
//   menu ...                  the menu again, shown without a window; the driver presses Esc
//   no-command                it closed without a command
//   shell-forgot              the shell dropped the icon (as when it restarts); the driver
//                             sees it go and answers
//   re-added                  "TaskbarCreated" brought it back; the driver clicks it
//   left-down X Y
//   removed                   RemoveTrayIcon; the driver sees it go and answers
//   not-re-added              "TaskbarCreated" after the removal adds nothing
//   done
// A step that fails writes "FAIL <what>" and ends the host with exit code 1.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/winstr.h"
#include "gamewindow/trayicon.h"
#include "widgets/window_win.h"

namespace qelmar {
namespace {

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& what) {
    Say("FAIL " + what);
    std::exit(1);
}

// Lines of the driver, read on a thread of their own so that this one keeps its messages
// moving while it waits.
class DriverLines {
public:
    explicit DriverLines(DWORD uiThread) {
        std::thread([this, uiThread] {
            char line[256];
            while (std::fgets(line, sizeof(line), stdin)) {
                std::lock_guard<std::mutex> guard(lock_);
                lines_.emplace_back(line);
                PostThreadMessageW(uiThread, WM_NULL, 0, 0);
            }
        }).detach();
    }
    bool Take() {
        std::lock_guard<std::mutex> guard(lock_);
        if (lines_.empty()) return false;
        lines_.pop_front();
        return true;
    }

private:
    std::mutex lock_;
    std::deque<std::string> lines_;
};

// Pumps messages until `done` holds; fails the run after 30 s (a bound for a broken run).
void PumpUntil(const std::function<bool()>& done, const std::string& what) {
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!done()) {
        if (GetTickCount64() > deadline) Fail("waited in vain for " + what);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

struct Event {
    TrayMouse mouse;
    int x, y;
};

// Whether the shell knows the icon of `owner` (a change of an unknown icon is refused).
bool ShellKnowsIcon(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = 0;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Qelmar极速登录器");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Reports the open popup menu once it is there: called by a timer that the menu's own
// loop keeps dispatching.
void CALLBACK ReportMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !IsWindowVisible(popup)) return;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    if (!menu) return;
    KillTimer(nullptr, timer);
    RECT whole{}, third{};
    GetWindowRect(popup, &whole);
    GetMenuItemRect(nullptr, menu, 2, &third);
    std::string line = "menu " + std::to_string(whole.left) + " " + std::to_string(whole.top) +
                       " " + std::to_string(whole.right) + " " + std::to_string(whole.bottom) +
                       "|" + std::to_string((third.left + third.right) / 2) + " " +
                       std::to_string((third.top + third.bottom) / 2);
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        line += "|" + Narrow(text) + "=" + std::to_string(GetMenuItemID(menu, i));
    }
    Say(line);
}

class GameStandIn : public Window {
public:
    bool Open() {
        return Window::RegisterClassOnce(L"QelmarTrayGame") &&
               Create(L"QelmarTrayGame", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, L"Qelmar tray host",
                      200, 150, 400, 300, nullptr);
    }
};

int Run() {
    static DriverLines driver(GetCurrentThreadId());
    auto waitForDriver = [&](const std::string& what) {
        PumpUntil([&] { return driver.Take(); }, what);
    };

    GameStandIn game;
    if (!game.Open()) Fail("no game window");
    SetForegroundWindow(game.Handle());

    std::vector<Event> events;
    CTrayIcon tray;
    tray.AddTrayIcon("Qelmar极速登录器", game.Handle(), [&](TrayMouse mouse, int x, int y) {
        events.push_back({mouse, x, y});
    });
    if (!tray.IsAdded()) Fail("not counted as added");
    HWND iconWindow = FindWindowW(L"QelmarTrayIcon", nullptr);
    if (!iconWindow) Fail("no window of the icon");
    if (GetWindow(iconWindow, GW_OWNER) || GetParent(iconWindow)) Fail("not a top-level window");
    if (!ShellKnowsIcon(iconWindow)) Fail("the shell does not know the icon");
    Say("added");

    // A left click: the press is reported, the release is not.
    PumpUntil([&] { return !events.empty(); }, "the left click");
    if (events[0].mouse != TrayMouse::LeftDown) Fail("not a left press first");
    Say("left-down " + std::to_string(events[0].x) + " " + std::to_string(events[0].y));

    // A right click: only the release is reported.
    PumpUntil([&] { return events.size() >= 2; }, "the right click");
    if (events.size() != 2 || events[1].mouse != TrayMouse::RightUp)
        Fail("not one right release after the left press");
    const Event right = events[1];
    Say("right-up " + std::to_string(right.x) + " " + std::to_string(right.y));

    // The menu, as the game window opens it; the driver picks the third item.
    std::vector<int> commands;
    SetTimer(nullptr, 0, 50, &ReportMenu);
    CTrayIcon::ShowMenu(game.Handle(), right.x - kTrayMenuOffsetX, right.y,
                        [&](int command) { commands.push_back(command); });
    if (commands.size() != 1) Fail("not one command: " + std::to_string(commands.size()));
    Say("command " + std::to_string(commands[0]));

    // Shown without a window (the icon's own serves), closed without a choice.
    commands.clear();
    SetTimer(nullptr, 0, 50, &ReportMenu);
    CTrayIcon::ShowMenu(nullptr, 300, 300, [&](int command) { commands.push_back(command); });
    if (!commands.empty()) Fail("a command without a choice");
    Say("no-command");

    // The shell restarts: it knows no icon any more, then says "TaskbarCreated".
    NOTIFYICONDATAW forget{};
    forget.cbSize = sizeof(forget);
    forget.hWnd = iconWindow;
    forget.uID = 0;
    if (!Shell_NotifyIconW(NIM_DELETE, &forget)) Fail("the shell could not drop the icon");
    Say("shell-forgot");
    waitForDriver("the driver to see the icon go");
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0);
    PumpUntil([&] { return ShellKnowsIcon(iconWindow); }, "the icon to come back");
    Say("re-added");
    events.clear();
    PumpUntil([&] { return !events.empty(); }, "a click on the icon that came back");
    if (events[0].mouse != TrayMouse::LeftDown) Fail("not a left press on the icon");
    Say("left-down " + std::to_string(events[0].x) + " " + std::to_string(events[0].y));

    // Removed: gone for good, also when the shell restarts.
    tray.RemoveTrayIcon();
    if (tray.IsAdded() || ShellKnowsIcon(iconWindow)) Fail("still there after the removal");
    Say("removed");
    waitForDriver("the driver to see the icon go");
    PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0);
    // Posted after the broadcast, so it comes after it.
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
    for (MSG msg; GetMessageW(&msg, nullptr, 0, 0) > 0;) {
        if (!msg.hwnd && msg.message == WM_APP) break;
        DispatchMessageW(&msg);
    }
    if (ShellKnowsIcon(iconWindow)) Fail("re-added after the removal");
    Say("not-re-added");
    Say("done");
    return 0;
}

}  // namespace
}  // namespace qelmar

int main() { return qelmar::Run(); }
