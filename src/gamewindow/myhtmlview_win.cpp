// Windows edition: the game page view. A child window of the game window (id 10000, named
// "MyWebBrowser") holds the system web browser control, activated in place over the window's
// whole client area, on an OLE site of the view's own:
// - the site answers the control's host questions with fixed values and keeps the control's
//   context menu away (ShowContextMenu says the host has shown it);
// - a page's request for a new window is cancelled; a web address (http, https) goes to the
//   system's browser instead, anything else is not opened at all;
// - after each completed top-level document the click sink (SDocEvtHandler) is connected to
//   that document, and each click on a link (or on something inside a link) writes the link's
//   target to the debug output.
// Navigation, errors and the rest stay the control's own business.
#include <windows.h>
// (after windows.h)
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ocidl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "base/text.h"
#include "base/winhandle.h"
#include "base/winstr.h"
#include "browser/browsersite_win.h"
#include "gamewindow/debugout.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/myhtmlview_win.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

constexpr wchar_t kViewClass[] = L"QelmarHtmlView";

// The arguments of the control's events the site reads (DISPPARAMS holds them in reverse
// order: the event's last argument comes first).
constexpr UINT kDocumentCompleteArgs = 2;  // pDisp, URL
constexpr UINT kNewWindow2Args = 2;        // ppDisp, Cancel
constexpr UINT kNewWindow3Args = 5;        // ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl

std::string FromBstr(BSTR s) {
    return s ? Narrow(std::wstring(s, SysStringLen(s))) : std::string();
}

// The VARIANT an argument stands for: the argument itself, or the VARIANT it refers to.
const VARIANT* Deref(const VARIANTARG& arg) {
    if (V_VT(&arg) == (VT_BYREF | VT_VARIANT)) return V_VARIANTREF(&arg);
    return &arg;
}

// A string argument: a BSTR, directly or by reference. False for anything else.
bool ReadString(const VARIANTARG& arg, std::string* text) {
    const VARIANT* v = Deref(arg);
    if (!v) return false;
    if (V_VT(v) == VT_BSTR) {
        *text = FromBstr(V_BSTR(v));
        return true;
    }
    if (V_VT(v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(v)) {
        *text = FromBstr(*V_BSTRREF(v));
        return true;
    }
    return false;
}

// An object argument (VT_DISPATCH or VT_UNKNOWN, directly or by reference), borrowed; null
// for anything else.
IUnknown* ReadObject(const VARIANTARG& arg) {
    const VARIANT* v = Deref(arg);
    if (!v) return nullptr;
    switch (V_VT(v)) {
        case VT_DISPATCH:
            return V_DISPATCH(v);
        case VT_UNKNOWN:
            return V_UNKNOWN(v);
        case VT_BYREF | VT_DISPATCH:
            return V_DISPATCHREF(v) ? *V_DISPATCHREF(v) : nullptr;
        case VT_BYREF | VT_UNKNOWN:
            return V_UNKNOWNREF(v) ? *V_UNKNOWNREF(v) : nullptr;
        default:
            return nullptr;
    }
}

// The cancel flag of an event: a VARIANT_BOOL passed by reference; null for anything else.
VARIANT_BOOL* ReadCancel(const VARIANTARG& arg) {
    if (V_VT(&arg) != (VT_BYREF | VT_BOOL)) return nullptr;
    return V_BOOLREF(&arg);
}

// Whether two interface pointers belong to one COM object.
bool SameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return false;
    ComPtr<IUnknown> identityA;
    a->QueryInterface(IID_IUnknown, Out(identityA));
    ComPtr<IUnknown> identityB;
    b->QueryInterface(IID_IUnknown, Out(identityB));
    return identityA && identityA.get() == identityB.get();
}

// A page's request for a new window at `url`: web addresses go to the system's browser,
// anything else is not opened.
void OpenNewWindowRequest(const std::string& url, HWND owner) {
    if (!OpensInSystemBrowser(url)) {
        DebugOutput(Format("new window not opened, not a web address: %s\r\n", url.c_str()));
        return;
    }
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        DebugOutput(Format("cannot open %s: error %d\r\n", url.c_str(), static_cast<int>(result)));
}

// An element's "href" attribute as the browser gives it (flags 0: the browser's value for
// it). An element without one gives the empty text. False when it cannot be read.
bool ReadHref(IHTMLElement* element, std::string* href) {
    UniqueBstr name(SysAllocString(L"href"));
    if (!name) return false;
    VARIANT value;
    VariantInit(&value);
    if (FAILED(element->getAttribute(name.get(), 0, &value))) return false;
    bool read = true;
    std::wstring text;
    if (V_VT(&value) == VT_NULL || V_VT(&value) == VT_EMPTY) {
        // no such attribute: an empty target
    } else if (V_VT(&value) == VT_BSTR ||
               SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR))) {
        if (V_BSTR(&value)) text.assign(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
    } else {
        read = false;
    }
    VariantClear(&value);
    if (!read) return false;
    if (text.size() > kLinkClickMaxChars) {
        size_t cut = kLinkClickMaxChars;
        if (IS_HIGH_SURROGATE(text[cut - 1])) --cut;  // never half a character
        text.resize(cut);
    }
    *href = Narrow(text);
    return true;
}

// From the clicked element up through its parents to the first link ("A" element): its
// target. False when the click was not on a link, or when an element on the way cannot be
// read.
bool ClickedLinkTarget(IHTMLElement* clicked, std::string* href) {
    ComPtr<IHTMLElement> element;
    if (clicked) {
        clicked->AddRef();
        element.reset(clicked);
    }
    while (element) {
        BSTR rawTag = nullptr;
        if (FAILED(element->get_tagName(&rawTag))) return false;
        UniqueBstr tag(rawTag);
        const bool isLink =
            tag && SysStringLen(tag.get()) == 1 && (tag.get()[0] == L'A' || tag.get()[0] == L'a');
        if (isLink) return ReadHref(element.get(), href);
        ComPtr<IHTMLElement> parent;
        if (FAILED(element->get_parentElement(Out(parent)))) return false;
        element = std::move(parent);
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ the click sink

// The automation object that a document's HTMLDocumentEvents2 connection point calls: its one
// method is the document's click, whose argument is the event object.
class SDocEvtHandler final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch ||
            riid == __uuidof(HTMLDocumentEvents2)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Freed with its last reference (the view holds one for its lifetime).
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // The click is only looked at: the result stays empty, so the page goes on with it.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if (id != DISPID_HTMLDOCUMENTEVENTS2_ONCLICK) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs < 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
        OnDocumentClick(ReadObject(params->rgvarg[params->cArgs - 1]));
        return S_OK;
    }

private:
    ~SDocEvtHandler() = default;

    void OnDocumentClick(IUnknown* eventObject) {
        if (!eventObject) return;
        ComPtr<IHTMLEventObj> event;
        // (Out() hands its pointer over at the end of the statement: one call per statement.)
        if (FAILED(eventObject->QueryInterface(IID_IHTMLEventObj, Out(event)))) return;
        if (!event) return;
        ComPtr<IHTMLElement> source;
        if (FAILED(event->get_srcElement(Out(source)))) return;
        std::string href;
        if (ClickedLinkTarget(source.get(), &href)) DebugOutput(LinkClickLine(href));
    }

    LONG refs_ = 1;  // the creator's
};

// ------------------------------------------------------------------ the view

class GamePageSite;

struct CMyHtmlView::Impl final : Window {
    Impl();
    ~Impl() override;

    GamePageSite& Site() { return *site; }
    IOleClientSite* ClientSite();

    bool CreateControl();
    void ReleaseControl();
    void PlaceControl();
    // A completed document: `frame` is the browser whose document it is (the control itself
    // for the top-level document, a frame's browser otherwise).
    void OnDocumentComplete(IUnknown* frame);
    bool ConnectDocumentEvents(IDispatch* document);
    void DisconnectDocumentEvents();

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool oleInitialised = false;
    ComPtr<IDispatch> siteObject;             // the site (its primary interface), held
    GamePageSite* site;                       // the same object
    ComPtr<SDocEvtHandler> m_pDocEvtHandler;  // the click sink, for the view's lifetime
    DWORD m_dwEventCookie = 0;                // its connection to m_pConnectedDoc; 0: none
    ComPtr<IDispatch> m_pConnectedDoc;

    ComPtr<IStorage> storage;
    ComPtr<IOleObject> control;
    ComPtr<IOleInPlaceObject> inPlace;
    ComPtr<IWebBrowser2> browser;
    ComPtr<IConnectionPoint> browserEvents;  // where the site gets the control's events
    DWORD browserCookie = 0;
};

// The OLE container site of the game page's control: its client site, in-place site and
// frame, its host UI handler, and the sink of its DWebBrowserEvents2 events. The control
// holds references of its own; the view detaches the site when it goes, and the object is
// freed with the last reference.
class GamePageSite final : public IDispatch,
                           public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleInPlaceFrame,
                           public IDocHostUIHandler {
public:
    explicit GamePageSite(CMyHtmlView::Impl* owner) : view(owner) {}

    CMyHtmlView::Impl* view;  // null once the view is gone

    HWND Host() const { return view ? view->Handle() : nullptr; }
    RECT HostClientRect() const {
        RECT rc{};
        if (HWND host = Host()) GetClientRect(host, &rc);
        return rc;
    }

    // ---------------------------------------------------------------- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
            *ppv = static_cast<IDispatch*>(this);
        } else if (riid == IID_IOleClientSite) {
            *ppv = static_cast<IOleClientSite*>(this);
        } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
            *ppv = static_cast<IOleInPlaceSite*>(this);
        } else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) {
            *ppv = static_cast<IOleInPlaceFrame*>(this);
        } else if (riid == IID_IDocHostUIHandler) {
            *ppv = static_cast<IDocHostUIHandler*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }

    // ---------------------------------------------------------------- IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }

    // The control's events, and its questions for ambient properties (none answered: the
    // control keeps its own defaults, the download control among them).
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        switch (id) {
            case DISPID_DOCUMENTCOMPLETE: {
                if (!params || !params->rgvarg || params->cArgs < kDocumentCompleteArgs)
                    return E_INVALIDARG;
                if (view) view->OnDocumentComplete(ReadObject(params->rgvarg[1]));
                return S_OK;
            }
            case DISPID_NEWWINDOW2: {
                // Left alone: NewWindow3 follows with the address (a request cancelled here
                // would never get there).
                if (!params || !params->rgvarg || params->cArgs < kNewWindow2Args ||
                    !ReadCancel(params->rgvarg[0]))
                    return E_INVALIDARG;
                return S_OK;
            }
            case DISPID_NEWWINDOW3: {
                if (!params || !params->rgvarg || params->cArgs < kNewWindow3Args)
                    return E_INVALIDARG;
                VARIANT_BOOL* cancel = ReadCancel(params->rgvarg[3]);
                if (!cancel) return E_INVALIDARG;
                *cancel = VARIANT_TRUE;
                std::string url;
                if (ReadString(params->rgvarg[0], &url)) OpenNewWindowRequest(url, Host());
                return S_OK;
            }
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

    // ---------------------------------------------------------------- IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        if (moniker) *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container) *container = nullptr;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return S_OK; }

    // ---------------------------------------------------------------- IOleWindow (the site's
    // and the frame's alike)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_INVALIDARG;
        *window = Host();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // ---------------------------------------------------------------- IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return Host() ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // The control fills the view's whole client area; the game window is its frame.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        if (!frame || !doc || !position || !clip || !info) return E_INVALIDARG;
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *doc = nullptr;
        *position = *clip = HostClientRect();
        HWND host = Host();
        info->cb = sizeof(OLEINPLACEFRAMEINFO);
        info->fMDIApp = FALSE;
        info->hwndFrame = host ? GetAncestor(host, GA_ROOT) : nullptr;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // ---------------------------------------------------------------- IOleInPlaceUIWindow
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override {
        if (!border) return E_INVALIDARG;
        *border = HostClientRect();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
        return S_OK;
    }

    // ---------------------------------------------------------------- IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return E_NOTIMPL; }
    // (also IDocHostUIHandler's)
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }

    // ---------------------------------------------------------------- IDocHostUIHandler
    // The page gets no context menu: the host "has shown" it.
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        return S_OK;
    }
    // Borders, scroll bars and the rest of the page's looks stay the control's defaults, and
    // so does everything else the control asks of its host.
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                     IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject**) override {
        return E_NOTIMPL;
    }

private:
    ~GamePageSite() = default;
    LONG refs_ = 1;  // the view's
};

CMyHtmlView::Impl::Impl() : site(new GamePageSite(this)), m_pDocEvtHandler(new SDocEvtHandler) {
    siteObject.reset(static_cast<IDispatch*>(site));  // takes over the creator's reference
}

// The control goes first (while the window still stands), then the window; the site stays
// for whoever still holds it, but speaks for no view any more.
CMyHtmlView::Impl::~Impl() {
    ReleaseControl();
    DestroyNow();
    site->view = nullptr;
    siteObject.reset();
    m_pDocEvtHandler.reset();
    if (oleInitialised) OleUninitialize();
}

IOleClientSite* CMyHtmlView::Impl::ClientSite() { return static_cast<IOleClientSite*>(site); }

// OLE's part of the window's creation: a temporary storage, the control in it, activated in
// place over the client area, and its events connected to the site. Without a control the
// window is not made; without its events the page still shows.
bool CMyHtmlView::Impl::CreateControl() {
    if (FAILED(StgCreateDocfile(
            nullptr, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_DELETEONRELEASE, 0,
            Out(storage))))
        return false;
    if (FAILED(OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr, ClientSite(),
                         storage.get(), Out(control))))
        return false;
    if (!control) return false;
    control->QueryInterface(IID_IOleInPlaceObject, Out(inPlace));
    RECT rc{};
    GetClientRect(Handle(), &rc);
    if (FAILED(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, ClientSite(), 0, Handle(), &rc)))
        return false;
    control->QueryInterface(IID_IWebBrowser2, Out(browser));
    if (!browser) return false;

    ComPtr<IConnectionPointContainer> points;
    browser->QueryInterface(IID_IConnectionPointContainer, Out(points));
    ComPtr<IConnectionPoint> point;
    if (points) points->FindConnectionPoint(DIID_DWebBrowserEvents2, Out(point));
    DWORD cookie = 0;
    if (point && SUCCEEDED(point->Advise(static_cast<IDispatch*>(site), &cookie))) {
        browserEvents = std::move(point);
        browserCookie = cookie;
    }
    return true;
}

void CMyHtmlView::Impl::ReleaseControl() {
    DisconnectDocumentEvents();
    m_pConnectedDoc.reset();
    if (browserEvents) {
        browserEvents->Unadvise(browserCookie);
        browserEvents.reset();
        browserCookie = 0;
    }
    browser.reset();
    if (inPlace) {
        inPlace->InPlaceDeactivate();
        inPlace.reset();
    }
    if (control) {
        control->Close(OLECLOSE_NOSAVE);
        control->SetClientSite(nullptr);
        control.reset();
    }
    storage.reset();
}

// The control covers the view's client area.
void CMyHtmlView::Impl::PlaceControl() {
    if (!inPlace || !Handle()) return;
    RECT rc{};
    GetClientRect(Handle(), &rc);
    inPlace->SetObjectRects(&rc, &rc);
}

void CMyHtmlView::Impl::OnDocumentComplete(IUnknown* frame) {
    if (!browser || !SameObject(frame, browser.get())) return;
    ComPtr<IDispatch> document;
    browser->get_Document(Out(document));
    ConnectDocumentEvents(document.get());
}

bool CMyHtmlView::Impl::ConnectDocumentEvents(IDispatch* document) {
    if (m_dwEventCookie) DisconnectDocumentEvents();
    m_pConnectedDoc.reset();
    if (!document) return false;
    document->AddRef();
    m_pConnectedDoc.reset(document);
    ComPtr<IConnectionPointContainer> points;
    if (FAILED(document->QueryInterface(IID_IConnectionPointContainer, Out(points)))) return false;
    if (!points) return false;
    ComPtr<IConnectionPoint> point;
    if (FAILED(points->FindConnectionPoint(__uuidof(HTMLDocumentEvents2), Out(point))))
        return false;
    if (!point) return false;
    DWORD cookie = 0;
    if (FAILED(point->Advise(m_pDocEvtHandler.get(), &cookie))) cookie = 0;
    m_dwEventCookie = cookie;
    return cookie != 0;
}

void CMyHtmlView::Impl::DisconnectDocumentEvents() {
    const DWORD cookie = m_dwEventCookie;
    m_dwEventCookie = 0;
    if (!cookie || !m_pConnectedDoc) return;
    ComPtr<IConnectionPointContainer> points;
    m_pConnectedDoc->QueryInterface(IID_IConnectionPointContainer, Out(points));
    ComPtr<IConnectionPoint> point;
    if (points) points->FindConnectionPoint(__uuidof(HTMLDocumentEvents2), Out(point));
    if (point) point->Unadvise(cookie);
}

LRESULT CMyHtmlView::Impl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return CreateControl() ? 0 : -1;
        case WM_SIZE:
            PlaceControl();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the control paints all of it
        case WM_CONTEXTMENU:
            return 0;
        case WM_DESTROY:
            // Destroyed with the game window: the control goes while its windows still stand.
            ReleaseControl();
            break;
        default:
            break;
    }
    return Default(message, wParam, lParam);
}

// ------------------------------------------------------------------ CMyHtmlView

CMyHtmlView::CMyHtmlView() : impl_(new Impl) {}

CMyHtmlView::~CMyHtmlView() = default;

bool CMyHtmlView::Create(void* container, const Rect& rect, void*) {
    Impl& view = *impl_;
    if (view.Handle() || !container) return false;
    if (!view.oleInitialised) view.oleInitialised = SUCCEEDED(OleInitialize(nullptr));
    if (!Window::RegisterClassOnce(kViewClass)) return false;
    return view.Create(kViewClass, 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, kHtmlViewWindowName,
                       rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0),
                       static_cast<HWND>(container),
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHtmlViewControlId)));
}

// The page loads once the window asks for it.
bool CMyHtmlView::LoadAhead(const std::string&, void*, std::function<void()>) { return false; }

void CMyHtmlView::Navigate(const std::string& url) {
    if (!impl_->browser) return;
    UniqueBstr address(SysAllocString(Widen(url).c_str()));
    if (!address) return;
    VARIANT none;
    VariantInit(&none);
    impl_->browser->Navigate(address.get(), &none, &none, &none, &none);
}

void CMyHtmlView::Refresh() {
    if (impl_->browser) impl_->browser->Refresh();
}

void CMyHtmlView::SetRect(const Rect& rect) {
    HWND window = impl_->Handle();
    if (!window) return;
    SetWindowPos(window, nullptr, rect.left, rect.top, std::max(rect.Width(), 0),
                 std::max(rect.Height(), 0), SWP_NOZORDER | SWP_NOACTIVATE);
    impl_->PlaceControl();
}

// The control is made the active one, and the keyboard goes to the page's window (the
// control's own window while it has no page).
void CMyHtmlView::Focus() {
    Impl& view = *impl_;
    if (!view.control || !view.Handle()) return;
    RECT rc{};
    GetClientRect(view.Handle(), &rc);
    view.control->DoVerb(OLEIVERB_UIACTIVATE, nullptr, view.ClientSite(), 0, view.Handle(), &rc);
    HWND controlWindow = nullptr;
    if (view.inPlace) view.inPlace->GetWindow(&controlWindow);
    HWND page = FindPageWindowFrom(controlWindow);
    if (HWND target = page ? page : controlWindow) SetFocus(target);
}

void* CMyHtmlView::Widget() const { return impl_->Handle(); }

// ------------------------------------------------------------------ the Windows extras

struct HtmlViewAccess {
    static CMyHtmlView::Impl& Of(CMyHtmlView& view) { return *view.impl_; }
};

IDispatch* HtmlViewSite(CMyHtmlView& view) {
    return static_cast<IDispatch*>(&HtmlViewAccess::Of(view).Site());
}

IDispatch* HtmlViewClickSink(CMyHtmlView& view) {
    return HtmlViewAccess::Of(view).m_pDocEvtHandler.get();
}

IWebBrowser2* HtmlViewBrowser(CMyHtmlView& view) { return HtmlViewAccess::Of(view).browser.get(); }

bool ConnectDocumentEvents(CMyHtmlView& view, IDispatch* document) {
    return HtmlViewAccess::Of(view).ConnectDocumentEvents(document);
}

bool PreTranslatePageMessage(CMyHtmlView& view, MSG& msg) {
    if (msg.message != WM_RBUTTONDOWN && msg.message != WM_RBUTTONDBLCLK) return false;
    return IsSelfOrDescendant(HtmlViewAccess::Of(view).Handle(), msg.hwnd);
}

bool TranslatePageAccelerator(CMyHtmlView& view, MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    CMyHtmlView::Impl& impl = HtmlViewAccess::Of(view);
    if (!impl.browser || !IsSelfOrDescendant(impl.Handle(), msg.hwnd)) return false;
    ComPtr<IDispatch> document;
    impl.browser->get_Document(Out(document));
    if (!document) return false;  // no page loaded yet
    ComPtr<IOleInPlaceActiveObject> active;
    document->QueryInterface(IID_IOleInPlaceActiveObject, Out(active));
    return active && active->TranslateAccelerator(&msg) == S_OK;
}

}  // namespace qelmar
