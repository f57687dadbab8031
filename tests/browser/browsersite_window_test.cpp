// The browser site's answers that depend on real windows: the host's client area as the
// control's place and frame, activation in it, and the search for the page's inner window.
// Wine makes windows only with a display: browser_site_wine_test.py runs this under Xvfb, in
// its prefix that has the web browser control.
#include <gtest/gtest.h>
#include <windows.h>

#include <ole2.h>

#include <cstring>

#include "base/winhandle.h"
#include "browser/browsersite_win.h"
#include "browser/webbrowser.h"
#include "browsersite_test_support.h"

namespace qelmar {
namespace {

using test::FromRECT;
using test::Query;
using test::RecordingSite;
using test::Sentinel;
using test::SiteLog;

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

struct WindowClass {
    explicit WindowClass(const wchar_t* name) : name(name) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
    const wchar_t* name;
};

HWND MakeWindow(const wchar_t* className, HWND parent, int x, int y, int w, int h) {
    return CreateWindowExW(0, className, L"", parent ? WS_CHILD : WS_OVERLAPPEDWINDOW, x, y, w, h,
                           parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// The control lives in the host window's whole client area; the frame window is the host's
// parent.
TEST(BrowserSiteCom, WindowContextAndBorderAreTheHostsClientArea) {
    WindowClass frameClass(L"QelmarSiteTestFrame");
    UniqueWindow frameWindow(MakeWindow(frameClass.name, nullptr, 0, 0, 500, 400));
    ASSERT_TRUE(frameWindow);
    UniqueWindow host(MakeWindow(frameClass.name, frameWindow.get(), 5, 7, 300, 200));
    ASSERT_TRUE(host);
    SiteLog log;
    RecordingSite site(log, host.get());
    IDispatch* primary = SiteDispatch(site);
    auto inPlace = Query<IOleInPlaceSite>(primary, IID_IOleInPlaceSite);
    auto frame = Query<IOleInPlaceFrame>(primary, IID_IOleInPlaceFrame);
    ASSERT_TRUE(inPlace && frame);

    HWND window = nullptr;
    EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
    EXPECT_EQ(window, host.get());
    window = nullptr;
    EXPECT_EQ(frame->GetWindow(&window), S_OK);
    EXPECT_EQ(window, host.get());
    EXPECT_EQ(inPlace->GetWindow(nullptr), E_INVALIDARG);

    const Rect client{0, 0, 300, 200};
    ASSERT_TRUE(site.SetPosition(Rect{1, 2, 3, 4}));
    IOleInPlaceFrame* givenFrame = Sentinel<IOleInPlaceFrame>();
    IOleInPlaceUIWindow* givenDoc = Sentinel<IOleInPlaceUIWindow>();
    RECT position{9, 9, 9, 9}, clip{9, 9, 9, 9};
    OLEINPLACEFRAMEINFO info;
    std::memset(&info, 0xAB, sizeof info);
    const ULONG held = primary->AddRef() - 1;
    primary->Release();
    ASSERT_EQ(inPlace->GetWindowContext(&givenFrame, &givenDoc, &position, &clip, &info), S_OK);
    EXPECT_EQ(givenFrame, frame.get());
    EXPECT_EQ(primary->AddRef(), held + 2) << "the frame comes with a reference";
    primary->Release();
    givenFrame->Release();
    EXPECT_EQ(givenDoc, nullptr);
    EXPECT_EQ(FromRECT(position), client);
    EXPECT_EQ(FromRECT(clip), client);
    EXPECT_EQ(site.PositionRect(), client);
    EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
    EXPECT_FALSE(info.fMDIApp);
    EXPECT_EQ(info.hwndFrame, frameWindow.get());
    EXPECT_EQ(info.haccel, nullptr);
    EXPECT_EQ(info.cAccelEntries, 0u);

    // A missing out-pointer: refused, and nothing given.
    givenFrame = Sentinel<IOleInPlaceFrame>();
    EXPECT_EQ(inPlace->GetWindowContext(&givenFrame, &givenDoc, nullptr, &clip, &info),
              E_INVALIDARG);
    EXPECT_EQ(givenFrame, Sentinel<IOleInPlaceFrame>());
    EXPECT_EQ(primary->AddRef(), held + 1);
    primary->Release();

    ASSERT_TRUE(site.SetPosition(Rect{1, 2, 3, 4}));
    RECT border{9, 9, 9, 9};
    EXPECT_EQ(frame->GetBorder(&border), S_OK);
    EXPECT_EQ(FromRECT(border), client);
    EXPECT_EQ(site.PositionRect(), client);
    EXPECT_EQ(frame->GetBorder(nullptr), E_INVALIDARG);
}

// With the control (this program runs in a prefix that has it): from activation on, the site
// lets the control be active in place, over the host's whole client area.
TEST(BrowserSiteCom, ActivatedOverTheHostsWholeClientArea) {
    WindowClass frameClass(L"QelmarSiteTestFrame");
    UniqueWindow host(MakeWindow(frameClass.name, nullptr, 0, 0, 320, 240));
    ASSERT_TRUE(host);
    SiteLog log;
    RecordingSite site(log, host.get());
    ASSERT_NE(site.GetWebBrowser2(), nullptr) << "no web browser control in this prefix";
    auto inPlace = Query<IOleInPlaceSite>(SiteDispatch(site), IID_IOleInPlaceSite);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_FALSE);
    RECT client{};
    GetClientRect(host.get(), &client);
    ASSERT_TRUE(site.InPlaceActivate());
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_OK);
    EXPECT_EQ(site.PositionRect(), FromRECT(client));
    EXPECT_TRUE(site.InPlaceActivate());
    EXPECT_TRUE(log.events.empty());
}

// FindIEServerWindow's walk from the browser's top window: first children only.
TEST(BrowserSiteWindows, ThePageWindowIsFoundDownTheFirstChildren) {
    WindowClass embedding(L"Shell Embedding");
    WindowClass view(L"Shell DocObject View");
    WindowClass page(L"Internet Explorer_Server");
    WindowClass other(L"QelmarSiteTestOther");

    UniqueWindow top(MakeWindow(embedding.name, nullptr, 0, 0, 200, 100));
    ASSERT_TRUE(top);
    HWND middle = MakeWindow(view.name, top.get(), 0, 0, 200, 100);
    HWND inner = MakeWindow(page.name, middle, 0, 0, 200, 100);
    ASSERT_TRUE(middle && inner);
    // A second chain in which the page window is not the first child.
    UniqueWindow top2(MakeWindow(embedding.name, nullptr, 0, 0, 200, 100));
    HWND first = MakeWindow(other.name, top2.get(), 0, 0, 10, 10);
    HWND second = MakeWindow(page.name, top2.get(), 0, 0, 10, 10);
    ASSERT_TRUE(top2 && first && second);
    ASSERT_EQ(GetWindow(top2.get(), GW_CHILD), first);

    const struct {
        const char* from;
        HWND start;
        HWND expected;
    } cases[] = {
        {"the browser's top window", top.get(), inner},
        {"the document view", middle, inner},
        {"the page window itself", inner, inner},
        {"a chain whose first child is something else", top2.get(), nullptr},
        {"a window without children", first, nullptr},
        {"no window", nullptr, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(FindPageWindowFrom(c.start), c.expected) << c.from;
}

}  // namespace
}  // namespace qelmar
