// Hosts the game page view with the real browser control for htmlview_wine_test.py: a
// 1000 x 700 popup window ("qelmar-htmlview-host") stands in for the game window; the view is
// steered by lines on stdin, and what happens is reported as lines on stdout.
//
// Commands (one per line):
//   create L T R B   Create in the window at the rectangle: "created 0|1"
//   navigate URL     Navigate: "navigated"
//   refresh          Refresh: "refreshed"
//   rect L T R B     SetRect: "placed"
//   focus            Focus: "focused"
//   state            "state view=0|1 id=N name=TEXT visible=0|1 x=.. y=.. w=.. h=.. control=0|1
//                    cx=.. cy=.. cw=.. ch=.. focus=0|1": the view's window in the host's client
//                    area, the control's window in the view's, whether the focus is in the view
//   menu             "menu HRESULT": what the site the control holds answers to ShowContextMenu
//   quit             "bye", and the program ends
// The message loop gives every message to the view's filter first, as the game window does:
// a mouse-button message it takes is reported as "withheld NAME"; one it lets through as
// "passed NAME page|host" (page: for the view or a window inside it).
#include <windows.h>
// (after windows.h)
#include <exdisp.h>
#include <mshtmhst.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/myhtmlview_win.h"
#include "widgets/window_win.h"

namespace {

constexpr UINT kCommandMessage = WM_APP + 1;  // lParam: a std::string* line, taken over
constexpr UINT kEndOfInput = WM_APP + 2;

HWND g_window = nullptr;
qelmar::CMyHtmlView* g_view = nullptr;

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

qelmar::Rect ReadRect(const std::string& text) {
    qelmar::Rect r;
    std::istringstream(text) >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}

void ReportState() {
    auto view = static_cast<HWND>(g_view->Widget());
    RECT r{}, c{};
    HWND control = view ? GetWindow(view, GW_CHILD) : nullptr;
    wchar_t name[64] = {};
    if (view) {
        GetWindowRect(view, &r);
        MapWindowPoints(nullptr, g_window, reinterpret_cast<POINT*>(&r), 2);
        GetWindowTextW(view, name, 64);
    }
    if (control) {
        GetWindowRect(control, &c);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&c), 2);
    }
    HWND focus = GetFocus();
    char line[512];
    std::snprintf(line, sizeof line,
                  "state view=%d id=%d name=%s visible=%d x=%ld y=%ld w=%ld h=%ld control=%d "
                  "cx=%ld cy=%ld cw=%ld ch=%ld focus=%d",
                  view ? 1 : 0, view ? GetDlgCtrlID(view) : 0, qelmar::Narrow(name).c_str(),
                  view && IsWindowVisible(view) ? 1 : 0, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, control ? 1 : 0, c.left, c.top, c.right - c.left,
                  c.bottom - c.top, focus && view && IsChild(view, focus) ? 1 : 0);
    Say(line);
}

// The host UI handler of the site the control holds, asked as the control asks it.
void ReportMenuAnswer() {
    IWebBrowser2* browser = qelmar::HtmlViewBrowser(*g_view);
    qelmar::ComPtr<IOleObject> object;
    if (browser) browser->QueryInterface(IID_IOleObject, qelmar::Out(object));
    qelmar::ComPtr<IOleClientSite> site;
    if (object) object->GetClientSite(qelmar::Out(site));
    qelmar::ComPtr<IDocHostUIHandler> handler;
    if (site) site->QueryInterface(IID_IDocHostUIHandler, qelmar::Out(handler));
    if (!handler) {
        Say("menu none");
        return;
    }
    POINT at{200, 200};
    char line[64];
    std::snprintf(line, sizeof line, "menu 0x%08lx",
                  static_cast<unsigned long>(
                      handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr)));
    Say(line);
}

void Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (command == "create") {
        Say(std::string("created ") +
            (g_view->Create(g_window, ReadRect(rest), nullptr) ? "1" : "0"));
    } else if (command == "navigate") {
        g_view->Navigate(rest);
        Say("navigated");
    } else if (command == "refresh") {
        g_view->Refresh();
        Say("refreshed");
    } else if (command == "rect") {
        g_view->SetRect(ReadRect(rest));
        Say("placed");
    } else if (command == "focus") {
        g_view->Focus();
        Say("focused");
    } else if (command == "state") {
        ReportState();
    } else if (command == "menu") {
        ReportMenuAnswer();
    } else if (command == "quit") {
        PostQuitMessage(0);
    } else if (!command.empty()) {
        Say("unknown " + command);
    }
}

// Reads stdin on its own thread and hands each line to the window's thread.
DWORD WINAPI ReadInput(void*) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buffer[1024];
    DWORD got = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            PostMessageW(g_window, kCommandMessage, 0,
                         reinterpret_cast<LPARAM>(new std::string(line)));
        }
    }
    PostMessageW(g_window, kEndOfInput, 0, 0);
    return 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCommandMessage) {
        std::string* line = reinterpret_cast<std::string*>(lParam);
        Run(*line);
        delete line;
        return 0;
    }
    if (message == kEndOfInput) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const char* ButtonMessageName(UINT message) {
    switch (message) {
        case WM_RBUTTONDOWN:
            return "WM_RBUTTONDOWN";
        case WM_RBUTTONUP:
            return "WM_RBUTTONUP";
        case WM_RBUTTONDBLCLK:
            return "WM_RBUTTONDBLCLK";
        case WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "WM_LBUTTONUP";
        case WM_LBUTTONDBLCLK:
            return "WM_LBUTTONDBLCLK";
        default:
            return nullptr;
    }
}

}  // namespace

int main() {
    OleInitialize(nullptr);
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QelmarHtmlViewHost";
    RegisterClassW(&wc);
    qelmar::UniqueWindow window(CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName,
                                                L"qelmar-htmlview-host",
                                                WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, 1000,
                                                700, nullptr, nullptr, wc.hInstance, nullptr));
    if (!window) {
        Say("no window");
        return 1;
    }
    g_window = window.get();
    ShowWindow(g_window, SW_SHOW);
    UpdateWindow(g_window);
    auto* view = new qelmar::CMyHtmlView;
    g_view = view;

    qelmar::UniqueHandle reader(CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr));
    Say("ready");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        const char* name = ButtonMessageName(msg.message);
        if (qelmar::PreTranslatePageMessage(*view, msg)) {
            if (name) Say(std::string("withheld ") + name);
            continue;
        }
        if (name) {
            const bool onPage =
                qelmar::IsSelfOrDescendant(static_cast<HWND>(view->Widget()), msg.hwnd);
            Say(std::string("passed ") + name + (onPage ? " page" : " host"));
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The window goes first and the view after it, as in the game window (whose members
    // outlive its window).
    window.reset();
    g_view = nullptr;
    delete view;
    Say("bye");
    OleUninitialize();
    return 0;
}
