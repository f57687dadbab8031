// Drives the Windows browser site with the real browser control for the tests under Wine: a
// 640 x 480 window hosts the site, steered by lines on stdin; what happens is reported as lines
// on stdout.
//
// Commands (one per line):
//   activate              InPlaceActivate
//   navigate URL          Navigate
//   position L T R B      SetPosition
//   cancel TEXT           cancel every navigation whose address contains TEXT ("cancel" alone:
//                         none)
//   state                 print "state browser=0|1 page=0|1 pagetree=0|1 document=0|1
//                         visible=0|1 x=.. y=.. w=.. h=.. pos=L,T,R,B": the browser and the page
//                         window the site finds, whether the host holds a window of the page's
//                         class at all, whether the control has a document, the control's
//                         window in the host's client area, and the site's position rectangle
//   key                   hand Tab to the page: "key handled|declined|unavailable"
//   drop                  delete the site (the control stays, as when the launcher ends)
//   direct URL            navigate the control itself, past the site (also after "drop")
//   quit                  delete the site if it is still there, close the window and end
// Events: "before URL", "complete URL" from the site; "download begin", "download end" from
// the check's own sink, which watches the control's downloads beside the site; answers: "ready",
// "activated 0|1", "navigated 0|1", "positioned 0|1", "cancelling 1", "dropped", "direct 0|1",
// "bye".
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>

#include <cstdio>
#include <cwchar>
#include <sstream>
#include <string>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "browser/browsersite_win.h"
#include "browser/webbrowser.h"

namespace {

constexpr UINT kCommandMessage = WM_APP + 1;  // lParam: a std::string* line, taken over
constexpr UINT kEndOfInput = WM_APP + 2;

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class CheckSite : public qelmar::CWebBrowserBase {
public:
    explicit CheckSite(HWND window) : m_window(window) {}
    std::string cancelText;

protected:
    qelmar::NativeWindow GetHWND() override { return m_window; }
    void OnBeforeNavigate2(const std::string& url, bool* cancel) override {
        Say("before " + url);
        if (!cancelText.empty() && url.find(cancelText) != std::string::npos) *cancel = true;
    }
    void OnDocumentComplete(const std::string& url) override { Say("complete " + url); }

private:
    HWND m_window;
};

// Beside the site, the check watches the start and end of the control's downloads: they
// tell the test when a navigation went ahead, and when the control is done with it.
class DownloadWatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // A static object: the count is never needed.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if (id == DISPID_DOWNLOADBEGIN) Say("download begin");
        if (id == DISPID_DOWNLOADCOMPLETE) Say("download end");
        return S_OK;
    }
};
DownloadWatch g_watch;

HWND g_window = nullptr;
CheckSite* g_site = nullptr;
qelmar::ComPtr<IWebBrowser2> g_browser;  // the control, kept past the site

void Report(const char* what, bool ok) { Say(std::string(what) + (ok ? " 1" : " 0")); }

BOOL CALLBACK FindPageClass(HWND window, LPARAM found) {
    wchar_t name[260] = {};
    GetClassNameW(window, name, 260);
    if (std::wcscmp(name, L"Internet Explorer_Server") != 0) return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

void ReportState() {
    bool pageInTree = false;
    EnumChildWindows(g_window, FindPageClass, reinterpret_cast<LPARAM>(&pageInTree));
    qelmar::ComPtr<IDispatch> document;
    if (g_browser) g_browser->get_Document(qelmar::Out(document));
    // The control's own window is the host's child.
    HWND control = GetWindow(g_window, GW_CHILD);
    RECT r{};
    if (control) {
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, g_window, reinterpret_cast<POINT*>(&r), 2);
    }
    const qelmar::Rect pos = g_site ? g_site->PositionRect() : qelmar::Rect{};
    char line[512];
    std::snprintf(line, sizeof line,
                  "state browser=%d page=%d pagetree=%d document=%d visible=%d x=%ld y=%ld w=%ld "
                  "h=%ld pos=%d,%d,%d,%d",
                  g_site && g_site->GetWebBrowser2() ? 1 : 0,
                  g_site && g_site->FindIEServerWindow() ? 1 : 0, pageInTree ? 1 : 0,
                  document ? 1 : 0, control && IsWindowVisible(control) ? 1 : 0, r.left, r.top,
                  r.right - r.left, r.bottom - r.top, pos.left, pos.top, pos.right, pos.bottom);
    Say(line);
}

void Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (!g_site && command != "direct" && command != "quit" && !command.empty()) {
        Say("no site");
    } else if (command == "activate") {
        Report("activated", g_site->InPlaceActivate());
    } else if (command == "navigate") {
        Report("navigated", g_site->Navigate(rest));
    } else if (command == "position") {
        qelmar::Rect r;
        std::istringstream(rest) >> r.left >> r.top >> r.right >> r.bottom;
        Report("positioned", g_site->SetPosition(r));
    } else if (command == "cancel") {
        g_site->cancelText = rest;
        Report("cancelling", true);
    } else if (command == "state") {
        ReportState();
    } else if (command == "key") {
        switch (qelmar::TranslatePageKey(*g_site, WM_KEYDOWN, VK_TAB, 0x000F0001)) {
            case qelmar::PageKeyResult::Handled:
                Say("key handled");
                break;
            case qelmar::PageKeyResult::NotHandled:
                Say("key declined");
                break;
            case qelmar::PageKeyResult::Unavailable:
                Say("key unavailable");
                break;
        }
    } else if (command == "drop") {
        delete g_site;
        g_site = nullptr;
        Say("dropped");
    } else if (command == "direct") {
        qelmar::UniqueBstr url(SysAllocString(qelmar::Widen(rest).c_str()));
        VARIANT none;
        VariantInit(&none);
        Report("direct", g_browser && url &&
                             SUCCEEDED(g_browser->Navigate(url.get(), &none, &none, &none, &none)));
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

}  // namespace

int main() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QelmarBrowserSiteCheck";
    RegisterClassW(&wc);
    RECT frame{0, 0, 640, 480};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    qelmar::UniqueWindow window(CreateWindowExW(0, wc.lpszClassName, L"qelmar-browser-site-check",
                                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                                frame.right - frame.left, frame.bottom - frame.top,
                                                nullptr, nullptr, wc.hInstance, nullptr));
    if (!window) {
        Say("no window");
        return 1;
    }
    g_window = window.get();
    ShowWindow(g_window, SW_SHOW);
    UpdateWindow(g_window);

    g_site = new CheckSite(g_window);
    if (auto* browser = static_cast<IWebBrowser2*>(g_site->GetWebBrowser2())) {
        browser->AddRef();
        g_browser.reset(browser);
        qelmar::ComPtr<IConnectionPointContainer> points;
        browser->QueryInterface(IID_IConnectionPointContainer, qelmar::Out(points));
        qelmar::ComPtr<IConnectionPoint> point;
        if (points) points->FindConnectionPoint(DIID_DWebBrowserEvents2, qelmar::Out(point));
        DWORD cookie = 0;
        if (!point || FAILED(point->Advise(&g_watch, &cookie))) Say("no download watch");
    }
    qelmar::UniqueHandle reader(CreateThread(nullptr, 0, ReadInput, nullptr, 0, nullptr));
    Say("ready");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // As the login window does: the site goes right before the process ends.
    delete g_site;
    g_site = nullptr;
    Say("bye");
    // The control is never closed; its last reference goes with the process.
    (void)g_browser.release();
    return 0;
}
