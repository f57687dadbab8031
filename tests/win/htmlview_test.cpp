// The game page view on Windows: its site as the browser control sees it, the events decoded
// from DISPPARAMS built the way the control builds them, the click sink on a document, and the
// view's window with the real control.
//
// htmlview_wine_test.py runs this under Wine on a private X server, in a Wine prefix of its own
// in which the browser control is registered and a recording program (url_recorder.exe) opens
// every address the shell is asked to open; the "*NoControl*" tests run there again with the
// control kept from loading. Wine's control never completes a document (no HTML engine), so
// documents, elements and click events are stand-ins (htmlview_dom_fakes.h, FakeDocument).
#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h)
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ocidl.h>
#include <olectl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "gamewindow/debugout.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/myhtmlview_win.h"
#include "htmlview_dom_fakes.h"

namespace qelmar {
namespace {

// ------------------------------------------------------------------ helpers

template <typename T>
ComPtr<T> Query(IUnknown* object, REFIID iid) {
    ComPtr<T> result;
    if (object) object->QueryInterface(iid, Out(result));
    return result;
}

ComPtr<IUnknown> Adopt(IUnknown* object) { return ComPtr<IUnknown>(object); }

// What the view writes to the debug output while the capture lives.
class DebugCapture {
public:
    DebugCapture() {
        SetDebugOutputSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~DebugCapture() { SetDebugOutputSink(nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    std::vector<std::string> lines;
};

HRESULT Send(IDispatch* target, DISPID id, DISPPARAMS* params, VARIANT* result = nullptr) {
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, result,
                          nullptr, nullptr);
}

// A document as far as the view uses one: its connection point for HTMLDocumentEvents2, which
// keeps the sinks advised to it and can click, as the document does, with an event object.
// References are counted but never free it (it lives on the test's stack), so that a test can
// see whether all were given back.
class FakeDocument : public IDispatch, public IConnectionPointContainer {
public:
    bool hasContainer = true;           // answers IConnectionPointContainer
    bool hasPoint = true;               // has the HTMLDocumentEvents2 connection point
    HRESULT adviseResult = S_OK;        // what Advise answers
    std::map<DWORD, IDispatch*> sinks;  // advised and not unadvised, by cookie
    std::vector<DWORD> unadvised;       // the cookies given back, in order
    LONG refs = 0;

    // A click on the document: each advised sink hears of it with the event object.
    void Click(IUnknown* event) {
        ComPtr<IDispatch> object = Query<IDispatch>(event, IID_IDispatch);
        for (auto& entry : sinks) {
            VARIANTARG arg;
            VariantInit(&arg);
            V_VT(&arg) = VT_DISPATCH;
            V_DISPATCH(&arg) = object.get();
            DISPPARAMS params{&arg, nullptr, 1, 0};
            Send(entry.second, DISPID_HTMLDOCUMENTEVENTS2_ONCLICK, &params);
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_IConnectionPointContainer && hasContainer)
            *ppv = static_cast<IConnectionPointContainer*>(this);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (!hasPoint || riid != __uuidof(HTMLDocumentEvents2)) return CONNECT_E_NOCONNECTION;
        *point = &point_;
        point_.AddRef();
        return S_OK;
    }

private:
    struct Point : IConnectionPoint {
        FakeDocument* doc;
        DWORD nextCookie = 41;
        explicit Point(FakeDocument* d) : doc(d) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            if (riid != IID_IUnknown && riid != IID_IConnectionPoint) {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
            *ppv = this;
            AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return doc->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return doc->Release(); }
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE
        GetConnectionPointContainer(IConnectionPointContainer**) override {
            return E_NOTIMPL;
        }
        // As a document does: the sink is asked for the event interface, else for IDispatch.
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
            if (!sink || !cookie) return E_POINTER;
            *cookie = 0;
            if (FAILED(doc->adviseResult)) return doc->adviseResult;
            IDispatch* dispatch = nullptr;
            if (FAILED(sink->QueryInterface(__uuidof(HTMLDocumentEvents2),
                                            reinterpret_cast<void**>(&dispatch))) &&
                FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
                return CONNECT_E_CANNOTCONNECT;
            *cookie = nextCookie++;
            doc->sinks[*cookie] = dispatch;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
            auto it = doc->sinks.find(cookie);
            if (it == doc->sinks.end()) return CONNECT_E_NOCONNECTION;
            it->second->Release();
            doc->sinks.erase(it);
            doc->unadvised.push_back(cookie);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
    } point_{this};
};

// ------------------------------------------------------------------ what the control sends

UniqueBstr MakeBstr(const std::string& utf8) {
    return UniqueBstr(SysAllocString(Widen(utf8).c_str()));
}

// An event whose arguments are all placeholders but its cancel flag, a VARIANT_BOOL by
// reference at `cancelAt` of the reversed argument array (BeforeNavigate2: 7 arguments, the
// flag first; NavigateError: 5, first; NewWindow2: 2, first).
struct CancellableCall {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    std::vector<VARIANTARG> args;
    DISPPARAMS params{};
    CancellableCall(UINT count, UINT cancelAt) : args(count) {
        for (auto& a : args) VariantInit(&a);
        V_VT(&args[cancelAt]) = VT_BYREF | VT_BOOL;
        V_BOOLREF(&args[cancelAt]) = &cancel;
        params = DISPPARAMS{args.data(), nullptr, count, 0};
    }
};

// NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): in reverse order, the new
// window's IDispatch* and the cancel flag by reference, the flags and both addresses by value.
struct NewWindow3Call {
    UniqueBstr url, context;
    IDispatch* newWindow = nullptr;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANTARG args[5];
    DISPPARAMS params{args, nullptr, 5, 0};

    explicit NewWindow3Call(const std::string& address)
        : url(MakeBstr(address)), context(MakeBstr("http://127.0.0.1:8480/game/")) {
        for (auto& a : args) VariantInit(&a);
        V_VT(&args[4]) = VT_BYREF | VT_DISPATCH;
        V_DISPATCHREF(&args[4]) = &newWindow;
        V_VT(&args[3]) = VT_BYREF | VT_BOOL;
        V_BOOLREF(&args[3]) = &cancel;
        V_VT(&args[2]) = VT_I4;
        V_I4(&args[2]) = 0x6;  // NWMF_USERINITED | NWMF_FIRST: a click on a link
        V_VT(&args[1]) = VT_BSTR;
        V_BSTR(&args[1]) = context.get();
        V_VT(&args[0]) = VT_BSTR;
        V_BSTR(&args[0]) = url.get();
    }
    NewWindow3Call(const NewWindow3Call&) = delete;
    NewWindow3Call& operator=(const NewWindow3Call&) = delete;
};

// DocumentComplete(pDisp, URL): the browser whose document it is, and the address as a VARIANT
// by reference.
struct DocumentCompleteCall {
    UniqueBstr url;
    VARIANT urlValue;
    VARIANTARG args[2];
    DISPPARAMS params{args, nullptr, 2, 0};

    DocumentCompleteCall(IDispatch* browser, const char* address) : url(MakeBstr(address)) {
        VariantInit(&urlValue);
        V_VT(&urlValue) = VT_BSTR;
        V_BSTR(&urlValue) = url.get();
        VariantInit(&args[1]);
        V_VT(&args[1]) = VT_DISPATCH;
        V_DISPATCH(&args[1]) = browser;
        VariantInit(&args[0]);
        V_VT(&args[0]) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&args[0]) = &urlValue;
    }
    DocumentCompleteCall(const DocumentCompleteCall&) = delete;
    DocumentCompleteCall& operator=(const DocumentCompleteCall&) = delete;
};

// ------------------------------------------------------------------ windows

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window that stands in for the game window.
UniqueWindow MakeContainer(int width = 800, int height = 600) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QelmarHtmlViewTestContainer";
        RegisterClassW(&wc);
        registered = true;
    }
    UniqueWindow window(CreateWindowExW(
        0, L"QelmarHtmlViewTestContainer", L"container", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
        0, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    return window;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

RECT RectIn(HWND window, HWND parent) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Describe(const RECT& r) {
    std::ostringstream out;
    out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return out.str();
}

// ------------------------------------------------------------------ the click sink

struct Node {
    const wchar_t* tag;  // null: the tag name cannot be read
    FakeHref href;
    std::wstring hrefText;
    bool parentFails;
};

Node Tag(const wchar_t* tag) { return Node{tag, kFakeHrefAbsent, L"", false}; }
Node Link(const wchar_t* tag, const std::wstring& href, FakeHref kind = kFakeHrefText) {
    return Node{tag, kind, href, false};
}

// The chain from the clicked element (first) up to the outermost (last), built outermost first.
ComPtr<IUnknown> BuildChain(const std::vector<Node>& fromClicked) {
    ComPtr<IUnknown> parent;
    for (auto it = fromClicked.rbegin(); it != fromClicked.rend(); ++it) {
        parent = Adopt(
            FakeElementNew(it->tag, it->href, it->hrefText.c_str(), parent.get(), it->parentFails));
    }
    return parent;
}

TEST(HtmlViewClicks, LinkTargetsAreLoggedFromTheClickedElementUp) {
    const std::wstring longHref = L"http://127.0.0.1/" + std::wstring(kLinkClickMaxChars, L'x');
    const std::string longCut = "http://127.0.0.1/" + std::string(kLinkClickMaxChars - 17, 'x');
    // A character beyond the basic plane right at the cut is not split in half.
    const std::wstring pairHref = std::wstring(kLinkClickMaxChars - 1, L'p') + L"\xD83C\xDFAE";
    const std::string pairCut(kLinkClickMaxChars - 1, 'p');

    const struct {
        const char* what;
        std::vector<Node> chain;  // from the clicked element up
        bool sourceFails;
        std::vector<std::string> lines;
    } cases[] = {
        {"a link",
         {Link(L"A", L"http://127.0.0.1:8480/news/"), Tag(L"BODY"), Tag(L"HTML")},
         false,
         {"单击事件:http://127.0.0.1:8480/news/\r\n"}},
        {"an image inside a link",
         {Tag(L"IMG"), Link(L"A", L"http://127.0.0.1:8480/hero.html"), Tag(L"BODY")},
         false,
         {"单击事件:http://127.0.0.1:8480/hero.html\r\n"}},
        {"text in a span in a link: any element climbs",
         {Tag(L"SPAN"), Tag(L"B"), Link(L"A", L"https://x.example/?a=1&b=%d%s"), Tag(L"BODY")},
         false,
         {"单击事件:https://x.example/?a=1&b=%d%s\r\n"}},
        {"the nearest link counts",
         {Link(L"A", L"http://inner/"), Link(L"A", L"http://outer/")},
         false,
         {"单击事件:http://inner/\r\n"}},
        {"a tag name in lower case",
         {Link(L"a", L"http://lower/")},
         false,
         {"单击事件:http://lower/\r\n"}},
        {"a link without an address logs an empty target",
         {Tag(L"IMG"), Tag(L"A"), Tag(L"BODY")},
         false,
         {"单击事件:\r\n"}},
        {"an address beyond ASCII",
         {Link(L"A", L"http://例子.测试/页面")},
         false,
         {"单击事件:http://例子.测试/页面\r\n"}},
        {"an address that is not text",
         {Link(L"A", L"42", kFakeHrefNumber)},
         false,
         {"单击事件:42\r\n"}},
        {"a long address is cut", {Link(L"A", longHref)}, false, {"单击事件:" + longCut + "\r\n"}},
        {"a cut never splits a character",
         {Link(L"A", pairHref)},
         false,
         {"单击事件:" + pairCut + "\r\n"}},
        {"plain text", {Tag(L"P"), Tag(L"BODY"), Tag(L"HTML")}, false, {}},
        {"an element whose name only starts with A",
         {Link(L"ABBR", L"http://no/"), Link(L"AREA", L"http://no/"), Tag(L"BODY")},
         false,
         {}},
        {"an href on something else than a link", {Link(L"DIV", L"http://no/")}, false, {}},
        {"a tag name that cannot be read",
         {Node{nullptr, kFakeHrefAbsent, L"", false}, Link(L"A", L"http://no/")},
         false,
         {}},
        {"a parent that cannot be read",
         {Node{L"IMG", kFakeHrefAbsent, L"", true}, Link(L"A", L"http://no/")},
         false,
         {}},
        {"an address that cannot be read", {Link(L"A", L"http://no/", kFakeHrefFails)}, false, {}},
        {"an event without a source element", {}, false, {}},
        {"an event whose source cannot be read", {Link(L"A", L"http://no/")}, true, {}},
    };
    for (const auto& c : cases) {
        FakeDocument doc;
        {
            CMyHtmlView view;
            ASSERT_TRUE(ConnectDocumentEvents(view, &doc)) << c.what;
            ASSERT_EQ(doc.sinks.size(), 1u) << c.what;
            ComPtr<IUnknown> clicked = BuildChain(c.chain);
            ComPtr<IUnknown> event = Adopt(FakeClickEventNew(clicked.get(), c.sourceFails));
            DebugCapture capture;
            doc.Click(event.get());
            EXPECT_EQ(capture.lines, c.lines) << c.what;
        }
        EXPECT_EQ(FakeDomObjectsAlive(), 0) << c.what << ": every element given back";
        EXPECT_EQ(doc.refs, 0) << c.what;
    }
}

// The sink's one method is the document's click, its argument the event object; the page goes
// on with every click (the result is left empty), and nothing else is answered.
TEST(HtmlViewClicks, TheSinkAnswersOnlyTheClick) {
    CMyHtmlView view;
    IDispatch* sink = HtmlViewClickSink(view);
    ASSERT_NE(sink, nullptr);
    void* got = nullptr;
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &__uuidof(HTMLDocumentEvents2)}) {
        ASSERT_EQ(sink->QueryInterface(*iid, &got), S_OK);
        EXPECT_EQ(got, static_cast<void*>(sink));
        sink->Release();
    }
    EXPECT_EQ(sink->QueryInterface(DIID_DWebBrowserEvents2, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);

    ComPtr<IUnknown> link = BuildChain({Link(L"A", L"http://127.0.0.1/x")});
    ComPtr<IUnknown> event = Adopt(FakeClickEventNew(link.get(), 0));
    auto eventDispatch = Query<IDispatch>(event.get(), IID_IDispatch);
    VARIANTARG arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_DISPATCH;
    V_DISPATCH(&arg) = eventDispatch.get();
    DISPPARAMS one{&arg, nullptr, 1, 0};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANTARG notAnObject;
    VariantInit(&notAnObject);
    V_VT(&notAnObject) = VT_I4;
    DISPPARAMS number{&notAnObject, nullptr, 1, 0};
    FakeDocument plainObject;  // an IDispatch that is no event object
    VARIANTARG otherArg;
    VariantInit(&otherArg);
    V_VT(&otherArg) = VT_DISPATCH;
    V_DISPATCH(&otherArg) = &plainObject;
    DISPPARAMS other{&otherArg, nullptr, 1, 0};

    const struct {
        const char* what;
        DISPID id;
        DISPPARAMS* params;
        HRESULT expected;
        std::vector<std::string> lines;
    } cases[] = {
        {"the click",
         DISPID_HTMLDOCUMENTEVENTS2_ONCLICK,
         &one,
         S_OK,
         {"单击事件:http://127.0.0.1/x\r\n"}},
        {"a double click", DISPID_HTMLDOCUMENTEVENTS2_ONDBLCLICK, &one, DISP_E_MEMBERNOTFOUND, {}},
        {"a mouse press", DISPID_HTMLDOCUMENTEVENTS2_ONMOUSEDOWN, &one, DISP_E_MEMBERNOTFOUND, {}},
        {"a click without arguments",
         DISPID_HTMLDOCUMENTEVENTS2_ONCLICK,
         &none,
         DISP_E_BADPARAMCOUNT,
         {}},
        {"a click without parameters",
         DISPID_HTMLDOCUMENTEVENTS2_ONCLICK,
         nullptr,
         DISP_E_BADPARAMCOUNT,
         {}},
        {"a click with a number", DISPID_HTMLDOCUMENTEVENTS2_ONCLICK, &number, S_OK, {}},
        {"a click with another object", DISPID_HTMLDOCUMENTEVENTS2_ONCLICK, &other, S_OK, {}},
    };
    for (const auto& c : cases) {
        DebugCapture capture;
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(Send(sink, c.id, c.params, &result), c.expected) << c.what;
        EXPECT_EQ(V_VT(&result), VT_EMPTY) << c.what;
        EXPECT_EQ(capture.lines, c.lines) << c.what;
    }
    EXPECT_EQ(plainObject.refs, 0);
}

// ------------------------------------------------------------------ the document connection

TEST(HtmlViewDocument, TheSinkFollowsTheLatestDocumentAndLeavesWithTheView) {
    FakeDocument first, second, noContainer, noPoint, refusing, last;
    noContainer.hasContainer = false;
    noPoint.hasPoint = false;
    refusing.adviseResult = CONNECT_E_ADVISELIMIT;
    {
        CMyHtmlView view;
        IDispatch* sink = HtmlViewClickSink(view);
        ASSERT_TRUE(ConnectDocumentEvents(view, &first));
        ASSERT_EQ(first.sinks.size(), 1u);
        EXPECT_EQ(first.sinks.begin()->second, sink);
        const DWORD firstCookie = first.sinks.begin()->first;

        // A new document: the old connection goes (by its cookie), one new one comes.
        EXPECT_TRUE(ConnectDocumentEvents(view, &second));
        EXPECT_TRUE(first.sinks.empty());
        EXPECT_EQ(first.unadvised, std::vector<DWORD>{firstCookie});
        EXPECT_EQ(second.sinks.size(), 1u);

        // Documents the sink cannot be connected to: the one before is let go all the same,
        // and no one is connected.
        const struct {
            const char* what;
            FakeDocument* doc;
        } unconnectable[] = {
            {"no connection-point container", &noContainer},
            {"no HTMLDocumentEvents2 connection point", &noPoint},
            {"a refused advise", &refusing},
        };
        for (const auto& c : unconnectable) {
            EXPECT_FALSE(ConnectDocumentEvents(view, c.doc)) << c.what;
            EXPECT_TRUE(second.sinks.empty()) << c.what;
            EXPECT_TRUE(c.doc->sinks.empty()) << c.what;
            EXPECT_TRUE(c.doc->unadvised.empty()) << c.what << ": nothing to give back";
        }
        EXPECT_EQ(second.unadvised.size(), 1u) << "given back once";
        EXPECT_FALSE(ConnectDocumentEvents(view, nullptr));

        EXPECT_TRUE(ConnectDocumentEvents(view, &last));
        ComPtr<IUnknown> link = BuildChain({Link(L"A", L"http://127.0.0.1/last")});
        ComPtr<IUnknown> event = Adopt(FakeClickEventNew(link.get(), 0));
        DebugCapture capture;
        second.Click(event.get());
        last.Click(event.get());
        EXPECT_EQ(capture.lines, std::vector<std::string>{"单击事件:http://127.0.0.1/last\r\n"})
            << "only the connected document's clicks are heard";
    }
    // The view is gone: its last connection too, and every document has its references back.
    EXPECT_TRUE(last.sinks.empty());
    EXPECT_EQ(last.unadvised.size(), 1u);
    for (FakeDocument* doc : {&first, &second, &noContainer, &noPoint, &refusing, &last})
        EXPECT_EQ(doc->refs, 0);
}

// ------------------------------------------------------------------ the control's events

// The site's events as the control sends them: only a new-window request with its address is
// cancelled; navigation and its errors stay the control's.
TEST(HtmlViewEvents, OnlyTheNewWindowRequestIsCancelled) {
    CMyHtmlView view;
    IDispatch* site = HtmlViewSite(view);
    DebugCapture capture;  // (the refused address is logged, not opened)

    CancellableCall before(7, 0), error(5, 0), newWindow2(2, 0);
    NewWindow3Call newWindow3("about:blank");
    EXPECT_EQ(Send(site, DISPID_BEFORENAVIGATE2, &before.params), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(before.cancel, VARIANT_FALSE);
    EXPECT_EQ(Send(site, DISPID_NAVIGATEERROR, &error.params), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(error.cancel, VARIANT_FALSE);
    // NewWindow2 has no address; it is left to NewWindow3, which follows it with one.
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW2, &newWindow2.params), S_OK);
    EXPECT_EQ(newWindow2.cancel, VARIANT_FALSE);
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, &newWindow3.params), S_OK);
    EXPECT_EQ(newWindow3.cancel, VARIANT_TRUE);
    EXPECT_EQ(newWindow3.newWindow, nullptr) << "no window of the view's own is offered";
    EXPECT_EQ(capture.lines, std::vector<std::string>{
                                 "new window not opened, not a web address: about:blank\r\n"});

    // Arguments not as the control sends them: refused, and nothing cancelled or opened.
    NewWindow3Call shortCall("http://127.0.0.1/short");
    shortCall.params.cArgs = 4;
    NewWindow3Call cancelByValue("http://127.0.0.1/by-value");
    V_VT(&cancelByValue.args[3]) = VT_BOOL;
    V_BOOL(&cancelByValue.args[3]) = VARIANT_FALSE;
    NewWindow3Call nullCancel("http://127.0.0.1/null-cancel");
    V_BOOLREF(&nullCancel.args[3]) = nullptr;
    DISPPARAMS empty{nullptr, nullptr, 0, 0};
    capture.lines.clear();
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, &shortCall.params), E_INVALIDARG);
    EXPECT_EQ(shortCall.cancel, VARIANT_FALSE);
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, &cancelByValue.params), E_INVALIDARG);
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, &nullCancel.params), E_INVALIDARG);
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, &empty), E_INVALIDARG);
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, nullptr), E_INVALIDARG);
    EXPECT_EQ(Send(site, DISPID_NEWWINDOW2, &empty), E_INVALIDARG);
    EXPECT_EQ(Send(site, DISPID_DOCUMENTCOMPLETE, &empty), E_INVALIDARG);
    EXPECT_TRUE(capture.lines.empty());

    // Ambient properties: none answered, so the control keeps its own (the download control
    // among them).
    for (DISPID ambient :
         {DISPID_AMBIENT_DLCONTROL, DISPID_AMBIENT_USERAGENT, DISPID_AMBIENT_USERMODE}) {
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
        EXPECT_EQ(site->Invoke(ambient, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                               &noArgs, &result, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND)
            << ambient;
        EXPECT_EQ(V_VT(&result), VT_EMPTY) << ambient;
    }
}

// The addresses that the shell was asked to open, as url_recorder.exe logged them, once every
// recorder started has ended (the shell has started it by the time ShellExecute returns).
class OpenedAddresses {
public:
    OpenedAddresses() {
        wchar_t dir[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, dir);
        wchar_t file[MAX_PATH] = {};
        GetTempFileNameW(dir, L"qop", 0, file);
        path_ = file;
        SetEnvironmentVariableW(L"QELMAR_OPEN_LOG", path_.c_str());
    }
    ~OpenedAddresses() {
        SetEnvironmentVariableW(L"QELMAR_OPEN_LOG", nullptr);
        DeleteFileW(path_.c_str());
    }
    OpenedAddresses(const OpenedAddresses&) = delete;
    OpenedAddresses& operator=(const OpenedAddresses&) = delete;

    std::vector<std::string> Take() {
        for (int i = 0; i < 1200 && RecordersRunning(); ++i) Sleep(50);
        EXPECT_FALSE(RecordersRunning()) << "a recorder still runs";
        std::vector<std::string> lines;
        std::ifstream in(path_.c_str(), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        in.close();
        std::ofstream(path_.c_str(), std::ios::binary | std::ios::trunc);
        std::sort(lines.begin(), lines.end());  // recorders may end in any order
        return lines;
    }

private:
    static bool RecordersRunning() {
        UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return false;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
             more = Process32NextW(snapshot.get(), &entry)) {
            if (_wcsicmp(entry.szExeFile, L"url_recorder.exe") == 0) return true;
        }
        return false;
    }
    std::wstring path_;
};

// file:///Z:/.../url_recorder.exe: an address that the shell would run as a program.
std::string RecorderFileUrl() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"url_recorder.exe";
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    return "file:///" + Narrow(path);
}

TEST(HtmlViewEvents, NewWindowsOpenInTheSystemBrowserOnlyForWebAddresses) {
    OpenedAddresses opened;
    const std::string program = RecorderFileUrl();
    // The prefix opens each of these (with the recorder): a view that let one through would
    // show here.
    const std::vector<std::string> refused = {"mailto:player@example.com", "ftp://127.0.0.1/x",
                                              "qelmar-test:run?x=1", program};
    for (const std::string& address : refused) {
        const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(
            nullptr, L"open", Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        EXPECT_GT(r, 32) << address;
    }
    std::vector<std::string> handled{refused[0], refused[1], refused[2], "-"};
    std::sort(handled.begin(), handled.end());
    ASSERT_EQ(opened.Take(), handled) << "the prefix's handlers are not in place";

    const struct {
        std::string address;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1:8480/help/", true},
        {"https://x.example/pay?order=1&sum=2", true},
        {"HTTPS://X.EXAMPLE/UPPER", true},
        {"http://例子.测试/页面", true},
        {refused[0], false},
        {refused[1], false},
        {refused[2], false},
        {program, false},
        {"javascript:alert(1)", false},
        {"about:blank", false},
        {"", false},
    };
    CMyHtmlView view;
    IDispatch* site = HtmlViewSite(view);
    DebugCapture capture;
    std::vector<std::string> expected, refusedLines;
    for (const auto& c : cases) {
        NewWindow3Call call(c.address);
        EXPECT_EQ(Send(site, DISPID_NEWWINDOW3, &call.params), S_OK) << c.address;
        EXPECT_EQ(call.cancel, VARIANT_TRUE) << c.address << ": the control opens no window";
        if (c.opens)
            expected.push_back(c.address);
        else
            refusedLines.push_back("new window not opened, not a web address: " + c.address +
                                   "\r\n");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened.Take(), expected);
    EXPECT_EQ(capture.lines, refusedLines);
}

// ------------------------------------------------------------------ the view with the control

HWND ControlWindowOf(HWND view) { return GetWindow(view, GW_CHILD); }

TEST(HtmlViewControl, AChildWindowOfTheContainerHoldsTheControl) {
    UniqueWindow container = MakeContainer();
    ASSERT_TRUE(container);
    CMyHtmlView view;
    ASSERT_TRUE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
    EXPECT_FALSE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr)) << "made once";
    PumpMessages();

    auto window = static_cast<HWND>(view.Widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), container.get());
    EXPECT_EQ(GetDlgCtrlID(window), kHtmlViewControlId);
    wchar_t name[64] = {};
    GetWindowTextW(window, name, 64);
    EXPECT_STREQ(name, kHtmlViewWindowName);
    EXPECT_EQ(GetDlgItem(container.get(), 10000), window);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    ASSERT_NE(HtmlViewBrowser(view), nullptr);

    // The control fills the view; the view sits where it is put, the control with it.
    HWND control = ControlWindowOf(window);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Describe(RectIn(window, container.get())), "0,30,800,600");
    EXPECT_EQ(Describe(RectIn(control, window)), "0,0,800,570");
    const struct {
        Rect rect;
        const char* view;
        const char* control;
    } places[] = {
        {Rect{0, 0, 800, 600}, "0,0,800,600", "0,0,800,600"},
        {Rect{10, 40, 310, 240}, "10,40,310,240", "0,0,300,200"},
        {Rect{0, 0, 0, 0}, "0,0,0,0", "0,0,0,0"},
        {Rect{5, 5, 2, 2}, "5,5,5,5", "0,0,0,0"},  // inside out: nothing
        {Rect{0, 30, 800, 600}, "0,30,800,600", "0,0,800,570"},
    };
    for (const auto& p : places) {
        view.SetRect(p.rect);
        PumpMessages();
        EXPECT_EQ(Describe(RectIn(window, container.get())), p.view) << p.view;
        EXPECT_EQ(Describe(RectIn(control, window)), p.control) << p.view;
    }

    // The site gives the control the view's client area, and the game window as its frame.
    auto inPlace = Query<IOleInPlaceSite>(HtmlViewSite(view), IID_IOleInPlaceSite);
    ASSERT_TRUE(inPlace);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    ASSERT_EQ(inPlace->GetWindowContext(&frame, &doc, &position, &clip, &info), S_OK);
    frame->Release();
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(Describe(position), "0,0,800,570");
    EXPECT_EQ(Describe(clip), "0,0,800,570");
    EXPECT_EQ(info.hwndFrame, container.get());
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_OK);

    // Focus goes into the page (the control's window while it has no page window).
    SetForegroundWindow(container.get());
    SetFocus(container.get());
    view.Focus();
    HWND focus = GetFocus();
    EXPECT_TRUE(focus && IsChild(window, focus)) << "the focus is outside the page";

    EXPECT_FALSE(view.Create(nullptr, Rect{0, 0, 10, 10}, nullptr));
}

// The context menu is the host's to show, and it shows none, whatever the page was clicked on.
// Asked of the site the control holds, as the control asks it.
TEST(HtmlViewControl, ThePageShowsNoContextMenu) {
    UniqueWindow container = MakeContainer();
    CMyHtmlView view;
    ASSERT_TRUE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
    auto object = Query<IOleObject>(HtmlViewBrowser(view), IID_IOleObject);
    ASSERT_TRUE(object);
    ComPtr<IOleClientSite> held;
    ASSERT_EQ(object->GetClientSite(Out(held)), S_OK);
    ASSERT_TRUE(held);
    auto handler = Query<IDocHostUIHandler>(held.get(), IID_IDocHostUIHandler);
    ASSERT_TRUE(handler);
    POINT at{100, 100};
    for (DWORD kind :
         {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_IMAGE, CONTEXT_MENU_CONTROL, CONTEXT_MENU_TABLE,
          CONTEXT_MENU_TEXTSELECT, CONTEXT_MENU_ANCHOR, CONTEXT_MENU_UNKNOWN})
        EXPECT_EQ(handler->ShowContextMenu(kind, &at, nullptr, nullptr), S_OK) << kind;
    // The page's other looks stay the control's.
    DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), DOCHOSTUIFLAG_SCROLL_NO, 0, nullptr, nullptr};
    EXPECT_EQ(handler->GetHostInfo(&info), E_NOTIMPL);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_SCROLL_NO));
}

// Right-button presses and double clicks on the page are taken out of the message loop; every
// other message, and any message for a window outside the page, goes on.
TEST(HtmlViewControl, RightButtonPressesOnThePageAreWithheld) {
    UniqueWindow container = MakeContainer();
    UniqueWindow elsewhere = MakeContainer(100, 100);
    CMyHtmlView view;
    ASSERT_TRUE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
    auto window = static_cast<HWND>(view.Widget());
    HWND control = ControlWindowOf(window);
    ASSERT_TRUE(window && control);
    HWND deepest = control;
    while (HWND child = GetWindow(deepest, GW_CHILD)) deepest = child;

    const struct {
        const char* target;
        HWND hwnd;
        bool onPage;
    } targets[] = {
        {"the view", window, true},
        {"the control", control, true},
        {"the control's innermost window", deepest, true},
        {"the game window", container.get(), false},
        {"another window", elsewhere.get(), false},
        {"no window", nullptr, false},
    };
    const struct {
        const char* name;
        UINT message;
        bool withheld;
    } messages[] = {
        {"WM_RBUTTONDOWN", WM_RBUTTONDOWN, true},      {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK, true},
        {"WM_RBUTTONUP", WM_RBUTTONUP, false},         {"WM_LBUTTONDOWN", WM_LBUTTONDOWN, false},
        {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK, false}, {"WM_MBUTTONDOWN", WM_MBUTTONDOWN, false},
        {"WM_CONTEXTMENU", WM_CONTEXTMENU, false},     {"WM_KEYDOWN", WM_KEYDOWN, false},
    };
    for (const auto& t : targets) {
        for (const auto& m : messages) {
            MSG msg{};
            msg.hwnd = t.hwnd;
            msg.message = m.message;
            msg.wParam = MK_RBUTTON;
            msg.lParam = MAKELPARAM(50, 50);
            EXPECT_EQ(PreTranslatePageMessage(view, msg), t.onPage && m.withheld)
                << m.name << " to " << t.target;
        }
    }
    // The view's own window takes no context-menu message either.
    EXPECT_EQ(
        SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(50, 50)),
        0);
}

// Only the top-level document connects the click sink: a frame's completion leaves the
// connection as it is; the control's own (told by its identity, whichever interface pointer
// it comes as) moves it to the control's current document.
TEST(HtmlViewControl, OnlyTheTopDocumentsCompletionReconnects) {
    UniqueWindow container = MakeContainer();
    CMyHtmlView view;
    ASSERT_TRUE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
    IWebBrowser2* browser = HtmlViewBrowser(view);
    ASSERT_NE(browser, nullptr);
    IDispatch* site = HtmlViewSite(view);
    auto asDispatch = Query<IDispatch>(browser, IID_IDispatch);
    ASSERT_TRUE(asDispatch);

    FakeDocument page, frameBrowser;
    ASSERT_TRUE(ConnectDocumentEvents(view, &page));
    DocumentCompleteCall ofFrame(&frameBrowser, "http://127.0.0.1/frame.html");
    EXPECT_EQ(Send(site, DISPID_DOCUMENTCOMPLETE, &ofFrame.params), S_OK);
    DocumentCompleteCall ofNothing(nullptr, "http://127.0.0.1/nothing.html");
    EXPECT_EQ(Send(site, DISPID_DOCUMENTCOMPLETE, &ofNothing.params), S_OK);
    EXPECT_EQ(page.sinks.size(), 1u) << "a frame's document leaves the connection";
    EXPECT_TRUE(page.unadvised.empty());

    DocumentCompleteCall ofTop(asDispatch.get(), "http://127.0.0.1/game/");
    EXPECT_EQ(Send(site, DISPID_DOCUMENTCOMPLETE, &ofTop.params), S_OK);
    EXPECT_TRUE(page.sinks.empty()) << "the top document's completion reconnects";
    EXPECT_EQ(page.unadvised.size(), 1u);
    // (Wine's control has no document to connect to: the sink is left unconnected.)
    ComPtr<IDispatch> current;
    browser->get_Document(Out(current));
    if (!current) {
        ASSERT_TRUE(ConnectDocumentEvents(view, &page));
        DocumentCompleteCall ofTopAgain(browser, "http://127.0.0.1/game/");
        EXPECT_EQ(Send(site, DISPID_DOCUMENTCOMPLETE, &ofTopAgain.params), S_OK);
        EXPECT_EQ(page.unadvised.size(), 2u) << "the control as IWebBrowser2 is the control";
    }
    EXPECT_EQ(frameBrowser.refs, 0);
}

TEST(HtmlViewControl, DestroyedWithTheGameWindow) {
    UniqueWindow container = MakeContainer();
    CMyHtmlView view;
    ASSERT_TRUE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
    FakeDocument page;
    ASSERT_TRUE(ConnectDocumentEvents(view, &page));
    container.reset();  // the game window goes first, with its children
    EXPECT_EQ(view.Widget(), nullptr);
    EXPECT_EQ(HtmlViewBrowser(view), nullptr) << "the control went with the view's window";
    EXPECT_TRUE(page.sinks.empty());
    EXPECT_EQ(page.refs, 0);
    // What the game window may still call does nothing.
    view.Navigate("http://127.0.0.1/after");
    view.Refresh();
    view.SetRect(Rect{0, 0, 10, 10});
    view.Focus();
}

// ------------------------------------------------------------------ without the control

// Run with the control kept from loading (as in a Wine prefix without it): the view is not
// made, and the rest does nothing.
TEST(HtmlViewNoControl, CreateFailsAndTheRestDoesNothing) {
    UniqueWindow container = MakeContainer();
    ASSERT_TRUE(container);
    CMyHtmlView view;
    EXPECT_FALSE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
    EXPECT_EQ(view.Widget(), nullptr);
    EXPECT_EQ(HtmlViewBrowser(view), nullptr);
    EXPECT_EQ(GetWindow(container.get(), GW_CHILD), nullptr) << "no window is left behind";
    view.Navigate("http://127.0.0.1/nowhere");
    view.Refresh();
    view.SetRect(Rect{0, 0, 100, 100});
    view.Focus();
    EXPECT_EQ(GetWindow(container.get(), GW_CHILD), nullptr);
    MSG msg{};
    msg.hwnd = container.get();
    msg.message = WM_RBUTTONDOWN;
    EXPECT_FALSE(PreTranslatePageMessage(view, msg));
    // A second try fails the same way.
    EXPECT_FALSE(view.Create(container.get(), Rect{0, 30, 800, 600}, nullptr));
}

}  // namespace
}  // namespace qelmar
