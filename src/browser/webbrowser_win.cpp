// Windows edition: the browser site. One COM object, the engine below, is the OLE container
// site of the system web browser control: its client site, in-place site and frame, its host
// UI handler, and the sink of its DWebBrowserEvents2 events. It answers almost everything with
// fixed values and hands BeforeNavigate2 and DocumentComplete on to the site object.
//
// The control lives as long as the process: the site's owner deletes the site only right
// before the process ends, and the deletion does not close the control. Once the site is gone
// the engine forwards nothing more. It is freed with the site only when nothing holds a
// reference to it (then there is no control, or the control let it go); otherwise it stays
// behind, with its hold on the control, for the control to call.
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <servprov.h>
#include <shlguid.h>

#include <cwchar>
#include <string>
#include <utility>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "browser/browsersite_win.h"
#include "browser/webbrowser.h"

namespace qelmar {

namespace {

RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

constexpr wchar_t kPageWindowClass[] = L"Internet Explorer_Server";

// The number of arguments of the two events the site listens to.
constexpr UINT kDocumentCompleteArgs = 2;  // pDisp, URL
constexpr UINT kBeforeNavigate2Args = 7;   // pDisp, URL, Flags, Target, PostData, Headers, Cancel

std::string FromBstr(BSTR s) {
    return s ? Narrow(std::wstring(s, SysStringLen(s))) : std::string();
}

// An event's URL argument: a VARIANT passed by reference that holds a BSTR (a BSTR passed
// directly or by reference is taken as well). False for anything else.
bool ReadUrl(const VARIANTARG& arg, std::string* url) {
    const VARIANT* v = &arg;
    if (V_VT(v) == (VT_BYREF | VT_VARIANT)) {
        v = V_VARIANTREF(v);
        if (!v) return false;
    }
    if (V_VT(v) == VT_BSTR) {
        *url = FromBstr(V_BSTR(v));
        return true;
    }
    if (V_VT(v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(v)) {
        *url = FromBstr(*V_BSTRREF(v));
        return true;
    }
    return false;
}

}  // namespace

struct CWebBrowserBase::Engine final : IDispatch,
                                       IOleClientSite,
                                       IOleInPlaceSite,
                                       IOleInPlaceFrame,
                                       IDocHostUIHandler {
    explicit Engine(CWebBrowserBase* owner) : site(owner) {}

    CWebBrowserBase* site;  // null once the site is gone
    LONG refs = 0;
    ComPtr<IStorage> storage;
    ComPtr<IOleObject> control;
    ComPtr<IOleInPlaceObject> inPlace;
    ComPtr<IWebBrowser2> browser;
    ComPtr<IConnectionPoint> events;  // where the site is advised, with its cookie
    DWORD cookie = 0;

    HWND Host() { return site ? static_cast<HWND>(site->GetHWND()) : nullptr; }

    RECT HostClientRect() {
        RECT rc{};
        HWND host = Host();
        if (host) GetClientRect(host, &rc);
        return rc;
    }

    IWebBrowser2* Browser() {
        if (!browser && control) control->QueryInterface(IID_IWebBrowser2, Out(browser));
        return browser.get();
    }

    // ---------------------------------------------------------------- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
        } else if (riid == IID_IOleClientSite) {
            *ppv = static_cast<IOleClientSite*>(this);
        } else if (riid == IID_IDocHostUIHandler) {
            *ppv = static_cast<IDocHostUIHandler*>(this);
        } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
            *ppv = static_cast<IOleInPlaceSite*>(this);
        } else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow) {
            *ppv = static_cast<IOleInPlaceFrame*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    // Only counts: the site's owner frees the object.
    ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&refs); }

    // ---------------------------------------------------------------- IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }

    // The control's events. Its arguments arrive in reverse order: the last one first.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if (id != DISPID_DOCUMENTCOMPLETE && id != DISPID_BEFORENAVIGATE2) return E_NOTIMPL;
        if (!params || !params->rgvarg) return E_INVALIDARG;
        std::string url;
        if (id == DISPID_DOCUMENTCOMPLETE) {
            if (params->cArgs < kDocumentCompleteArgs || !ReadUrl(params->rgvarg[0], &url))
                return E_INVALIDARG;
            if (site) site->DispatchDocumentComplete(url);
            return S_OK;
        }
        if (params->cArgs < kBeforeNavigate2Args || !ReadUrl(params->rgvarg[5], &url))
            return E_INVALIDARG;
        const VARIANTARG& cancelArg = params->rgvarg[0];
        if (V_VT(&cancelArg) != (VT_BYREF | VT_BOOL) || !V_BOOLREF(&cancelArg)) return E_INVALIDARG;
        VARIANT_BOOL* cancel = V_BOOLREF(&cancelArg);
        if (site && site->DispatchBeforeNavigate2(url)) *cancel = VARIANT_TRUE;
        return S_OK;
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
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
        return site && site->m_bInPlace ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // The control fills the host's whole client area, framed by the site itself.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        if (!frame || !doc || !position || !clip || !info) return E_INVALIDARG;
        *frame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *doc = nullptr;
        *position = *clip = HostClientRect();
        if (site) site->m_rcPos = ToRect(*position);
        // The structure's own size in this build (20 bytes in a 32-bit one).
        info->cb = sizeof(OLEINPLACEFRAMEINFO);
        info->fMDIApp = FALSE;
        info->hwndFrame = GetParent(Host());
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
        if (site) site->m_rcPos = ToRect(*border);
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
    // The control keeps its own context menu, scroll bars and inner border; only the outer
    // 3-D border goes.
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
        if (!info) return E_INVALIDARG;
        info->dwFlags |= DOCHOSTUIFLAG_NO3DOUTERBORDER;
        return S_OK;
    }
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
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override {
        if (!site || !site->AnswersExternal()) return E_NOTIMPL;
        if (!external) return E_INVALIDARG;
        *external = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject**) override {
        return E_NOTIMPL;
    }
};

// How the helpers of browsersite_win.h reach the engine.
struct EngineAccess {
    static CWebBrowserBase::Engine* Of(CWebBrowserBase& site) { return site.m_engine; }
};

// OLE on this thread, a temporary storage, the control in it, its in-place interface. The
// first step that fails leaves the site without a control.
void CWebBrowserBase::EngineCreate() {
    Engine* engine = new Engine(this);
    m_engine = engine;
    if (FAILED(OleInitialize(nullptr))) return;
    if (FAILED(StgCreateDocfile(nullptr, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                Out(engine->storage))))
        return;
    if (FAILED(OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(engine), engine->storage.get(),
                         Out(engine->control))))
        return;
    engine->control->QueryInterface(IID_IOleInPlaceObject, Out(engine->inPlace));
}

bool CWebBrowserBase::EngineAvailable() const { return m_engine && m_engine->control; }

Rect CWebBrowserBase::EngineHostClientRect() { return ToRect(m_engine->HostClientRect()); }

bool CWebBrowserBase::EngineActivate(const Rect& rect) {
    Engine* engine = m_engine;
    if (!engine->Host()) return false;  // nowhere to put it
    RECT position = ToRECT(rect);
    if (FAILED(engine->control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                       static_cast<IOleClientSite*>(engine), 0, engine->Host(),
                                       &position)))
        return false;
    IWebBrowser2* browser = engine->Browser();
    if (!browser) return false;
    ComPtr<IConnectionPointContainer> points;
    if (FAILED(browser->QueryInterface(IID_IConnectionPointContainer, Out(points)))) return false;
    ComPtr<IConnectionPoint> point;
    if (FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, Out(point)))) return false;
    DWORD cookie = 0;
    if (FAILED(point->Advise(static_cast<IDispatch*>(engine), &cookie))) return false;
    engine->events = std::move(point);
    engine->cookie = cookie;
    return true;
}

// The extent in pixels, then the control's window moved and clipped to the rectangle.
bool CWebBrowserBase::EnginePlace(const Rect& rect) {
    Engine* engine = m_engine;
    if (!engine || !engine->control || !engine->inPlace) return false;
    SIZEL size{rect.Width(), rect.Height()};
    if (FAILED(engine->control->SetExtent(DVASPECT_CONTENT, &size))) return false;
    RECT r = ToRECT(rect);
    return SUCCEEDED(engine->inPlace->SetObjectRects(&r, &r));
}

bool CWebBrowserBase::EngineNavigate(const std::string& url) {
    IWebBrowser2* browser = m_engine ? m_engine->Browser() : nullptr;
    if (!browser) return false;
    UniqueBstr address(SysAllocString(Widen(url).c_str()));
    if (!address) return false;
    VARIANT none;
    VariantInit(&none);
    return SUCCEEDED(browser->Navigate(address.get(), &none, &none, &none, &none));
}

// No event reaches the site after this. The engine goes with it when nothing holds it; while
// the control holds it, it stays (answering with its fixed values) until the process ends.
void CWebBrowserBase::EngineDetach() {
    Engine* engine = m_engine;
    if (!engine) return;
    m_engine = nullptr;
    engine->site = nullptr;
    if (engine->events) {
        engine->events->Unadvise(engine->cookie);
        engine->events.reset();
    }
    if (engine->refs == 0) delete engine;
}

void* CWebBrowserBase::GetWebBrowser2() const { return m_engine ? m_engine->Browser() : nullptr; }

void* CWebBrowserBase::FindIEServerWindow() const {
    IWebBrowser2* browser = m_engine ? m_engine->Browser() : nullptr;
    if (!browser) return nullptr;
    // (Out() hands its pointer over at the end of the statement: one call per statement.)
    ComPtr<IServiceProvider> services;
    if (FAILED(browser->QueryInterface(IID_IServiceProvider, Out(services)))) return nullptr;
    ComPtr<IOleWindow> window;
    if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IOleWindow, Out(window))))
        return nullptr;
    HWND top = nullptr;
    if (!window || FAILED(window->GetWindow(&top))) return nullptr;
    return FindPageWindowFrom(top);
}

IDispatch* SiteDispatch(CWebBrowserBase& site) {
    return static_cast<IDispatch*>(EngineAccess::Of(site));
}

HWND FindPageWindowFrom(HWND window) {
    while (window) {
        wchar_t name[260] = {};
        GetClassNameW(window, name, 260);
        if (std::wcscmp(name, kPageWindowClass) == 0) return window;
        window = GetWindow(window, GW_CHILD);
    }
    return nullptr;
}

PageKeyResult TranslatePageKey(CWebBrowserBase& site, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = static_cast<HWND>(site.FindIEServerWindow());
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    auto* browser = static_cast<IWebBrowser2*>(site.GetWebBrowser2());
    if (!browser) return PageKeyResult::Unavailable;
    ComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(Out(document)))) return PageKeyResult::Unavailable;
    if (!document) return PageKeyResult::Unavailable;
    ComPtr<IOleInPlaceActiveObject> active;
    if (FAILED(document->QueryInterface(IID_IOleInPlaceActiveObject, Out(active))))
        return PageKeyResult::Unavailable;
    if (!active) return PageKeyResult::Unavailable;
    return active->TranslateAccelerator(&msg) == S_OK ? PageKeyResult::Handled
                                                      : PageKeyResult::NotHandled;
}

}  // namespace qelmar
