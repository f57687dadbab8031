// Hosts the real login window (its Win32 view, COstrelLogin and the page's site) and plays
// the page events Wine's browser control never sends: completed documents of the page and
// its frames, ordinary navigations, then the game address. The address itself goes through
// the real control when it exists (a navigation it reports and the site cancels), otherwise
// through the site's event entry. Prints one line per check and ends with the number of
// failed checks as its exit code.
//
// Usage: login_host.exe <game address to finish with>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/winstr.h"
#include "install/texts.h"
#include "login/loginview_win.h"
#include "login/webformlogin.h"

namespace qelmar {
namespace {

int g_failures = 0;
int g_updates = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

std::string RectText(const RECT& r) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "(%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return buf;
}

// The browser control's own window inside the login window (not one of the buttons).
HWND ControlWindow(HWND login) {
    for (HWND child = GetWindow(login, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (std::wstring(name) != L"QelmarTouchButton") return child;
    }
    return nullptr;
}

RECT ChildRect(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool SameRect(const RECT& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<std::function<void()>> g_steps;
std::size_t g_next = 0;

void CALLBACK NextStep(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (g_next < g_steps.size()) {
        g_steps[g_next++]();
        SetTimer(nullptr, 0, 100, &NextStep);
    }
}

int Run(const std::string& gameAddress) {
    Win32LoginView view;
    LoginServices services;
    services.installLauncher = [] {};
    services.runUpdate = [] { ++g_updates; };
    COstrelLogin login(view, services);
    view.Attach(&login);
    login.OnInitDialog();
    HWND window = static_cast<HWND>(view.Handle());
    WebFormLogin* site = login.Site();
    Check(site != nullptr, "the login window made the page's site");
    if (!site) return 1;

    const bool control = site->GetWebBrowser2() != nullptr;
    std::printf("control %s\n", control ? "present" : "missing");
    const Rect page{0, 21, 660, 381};
    Check(site->m_rcPage == page, "the page rectangle is the client area less 21 above, 18 below");
    Check(site->PositionRect() == Rect{}, "the page is hidden (all-zero rectangle) while it loads");
    Check(site->CurrentUrl() == LoadText(kTextLoginUrl), "the page was sent to the login address");
    HWND min = GetDlgItem(window, kCmdLoginMinimise), close = GetDlgItem(window, kCmdLoginClose);
    Check(min && SameRect(ChildRect(window, min), Rect{607, 2, 627, 22}),
          "minimise button at " + (min ? RectText(ChildRect(window, min)) : std::string("-")));
    Check(close && SameRect(ChildRect(window, close), Rect{630, 0, 655, 25}),
          "close button at " + (close ? RectText(ChildRect(window, close)) : std::string("-")));
    if (control) {
        HWND inner = ControlWindow(window);
        RECT r = inner ? ChildRect(window, inner) : RECT{};
        Check(inner && r.right - r.left == 0 && r.bottom - r.top == 0,
              "the control's window has no size while the page loads: " + RectText(r));
    }

    const std::string loginUrl = LoadText(kTextLoginUrl);
    g_steps = {
        [&] {
            site->DispatchDocumentComplete(loginUrl);
            Check(g_updates == 1, "the first completed document runs the update once");
            Check(site->PositionRect() == page, "the page is placed at its rectangle");
            if (control) {
                HWND inner = ControlWindow(window);
                RECT r = inner ? ChildRect(window, inner) : RECT{};
                Check(inner && SameRect(r, page),
                      "the control's window covers the page: " + RectText(r));
            }
        },
        [&] {
            site->DispatchDocumentComplete(loginUrl + "frame.html");
            Check(g_updates == 1, "a frame's completed document does not run the update again");
            Check(site->PositionRect() == page, "the page stays at its rectangle");
        },
        [&] {
            const std::string retry = loginUrl + "?retry=1";
            const bool cancel = site->DispatchBeforeNavigate2(retry);
            Check(!cancel, "an ordinary navigation goes on");
            Check(g_strGameAddress == retry, "every navigation replaces the stored address");
            const bool upper = site->DispatchBeforeNavigate2(loginUrl + "?PLAY_GAMECODE=1");
            Check(!upper, "the marker in capitals is not the game address");
            Check(login.GetGameAddress().empty(), "no game address before the marker");
        },
        [&] {
            // The game address: through the real control when it is there.
            if (control && site->Navigate(gameAddress)) {
                std::printf("marker navigation: real control\n");
            } else {
                std::printf("marker navigation: event entry\n");
                Check(site->DispatchBeforeNavigate2(gameAddress), "the game address is cancelled");
            }
            std::fflush(stdout);
        },
        [&] {
            // Still here a while after the game address: the login did not end.
            Check(false, "the login ended after the game address");
            view.EndDialog(0);
        },
    };
    g_next = 0;
    SetTimer(nullptr, 0, 300, &NextStep);
    const int result = view.RunModal();
    Check(result == kDialogOk, "the login ended with OK");
    Check(login.GetGameAddress() == gameAddress, "the game address is " + login.GetGameAddress());
    Check(!IsWindowVisible(window), "the login window is hidden after the login");
    Check(g_updates == 1, "the update ran exactly once");
    return g_failures;
}

}  // namespace
}  // namespace qelmar

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: login_host <game address>\n");
        return 2;
    }
    OleInitialize(nullptr);
    const int failures = qelmar::Run(qelmar::Narrow(argv[1]));
    std::printf("%d failed\n", failures);
    return failures;
}
