// The browser site's COM object as the web browser control sees it: which interface it
// gives for which question, its one reference count, the fixed answers of every host
// interface, and the two events decoded from DISPPARAMS built the way the control builds
// them. Neither the control nor a display is needed (the unit tests' prefix keeps the control
// from loading, and Wine makes no window without a display); tests/browser has the answers
// that need real windows, and drives the site with the real control.
#include <gtest/gtest.h>
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <servprov.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "browser/browsersite_win.h"
#include "browser/webbrowser.h"
#include "browsersite_test_support.h"
#include "login/webformlogin.h"

namespace qelmar {
namespace {

using test::FromRECT;
using test::Query;
using test::RecordingSite;
using test::Sentinel;
using test::SiteLog;

// (Not in the import libraries.)
const IID kIidDocHostUIHandler2 = {
    0x3050f6d0, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

// Handed to WebFormLogin's constructor in the login-page tests; it does nothing, so building a
// login page here brings no other behaviour along.
void NoUpdate() {}

// ------------------------------------------------------------------ what the control sends

// A BSTR from UTF-8; "(null)" gives the null BSTR, which COM reads as empty.
UniqueBstr MakeBstr(const char* utf8) {
    // The spelled-out text "(null)" asks for a default UniqueBstr, a null BSTR; the
    // BeforeNavigate2 cases expect the site to report it as the empty address.
    if (std::string(utf8) == "(null)") return UniqueBstr();
    // Widen turns the UTF-8 into wide text, and SysAllocString copies it into a fresh BSTR that
    // the returned UniqueBstr holds.
    return UniqueBstr(SysAllocString(Widen(utf8).c_str()));
}

// Builds a VARIANT that only points at another, the shape the control uses for its by-reference
// arguments; the inner VARIANT must outlive the result, which stores just its address.
VARIANTARG ByRef(VARIANT* inner) {
    // VariantInit first, so that nothing but the type and the reference is set in the returned
    // value.
    VARIANTARG v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&v) = inner;
    return v;
}

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel), each but the
// first and the last as a VARIANT passed by reference, the last as a VARIANT_BOOL by reference;
// in DISPPARAMS the arguments stand in reverse order.
struct BeforeNavigate2Call {
    // The strings live in the call object, so the VARIANTs that point at them stay valid for as
    // long as the DISPPARAMS does.
    UniqueBstr url, target, headers;
    // The targets of the by-reference arguments; postValue is only initialised and stays VT_EMPTY.
    VARIANT urlValue, flagsValue, targetValue, postValue, headersValue;
    // What the site writes through args[0]; each test reads it back after Send to see whether the
    // site cancelled.
    VARIANT_BOOL cancel;
    // Reverse order: args[6] is pDisp, args[5] the URL, and so on down to args[0], the Cancel
    // flag.
    VARIANTARG args[7];
    // No named arguments and seven positional ones; rgvarg points into this same object, which is
    // why copying is deleted below.
    DISPPARAMS params{args, nullptr, 7, 0};

    // initialCancel is the flag as the control had it before the call, which lets a test check
    // that the site never clears it.
    BeforeNavigate2Call(const char* address, VARIANT_BOOL initialCancel)
        : url(MakeBstr(address)),
          target(MakeBstr("")),
          headers(MakeBstr("")),
          cancel(initialCancel) {
        // All five are initialised, so postValue, the one not given a type below, is a clean
        // VT_EMPTY.
        VARIANT* values[] = {&urlValue, &flagsValue, &targetValue, &postValue, &headersValue};
        for (VARIANT* v : values) VariantInit(v);
        V_VT(&urlValue) = VT_BSTR;
        V_BSTR(&urlValue) = url.get();
        V_VT(&flagsValue) = VT_I4;
        V_I4(&flagsValue) = 0;
        V_VT(&targetValue) = VT_BSTR;
        V_BSTR(&targetValue) = target.get();
        V_VT(&headersValue) = VT_BSTR;
        V_BSTR(&headersValue) = headers.get();
        // pDisp is sent as a null IDispatch; none of the tests needs a real browser object there.
        VariantInit(&args[6]);
        V_VT(&args[6]) = VT_DISPATCH;
        V_DISPATCH(&args[6]) = nullptr;
        args[5] = ByRef(&urlValue);
        args[4] = ByRef(&flagsValue);
        args[3] = ByRef(&targetValue);
        args[2] = ByRef(&postValue);
        args[1] = ByRef(&headersValue);
        VariantInit(&args[0]);
        // The Cancel argument is a VARIANT_BOOL by reference pointing at this object's cancel
        // member, so the site's answer lands in call.cancel.
        V_VT(&args[0]) = VT_BYREF | VT_BOOL;
        V_BOOLREF(&args[0]) = &cancel;
    }
    // A copy would keep rgvarg and the by-reference pointers aimed at the original's members, so
    // copying and assignment are refused.
    BeforeNavigate2Call(const BeforeNavigate2Call&) = delete;
    BeforeNavigate2Call& operator=(const BeforeNavigate2Call&) = delete;
};

// DocumentComplete(pDisp, URL).
struct DocumentCompleteCall {
    // The BSTR that urlValue points at, kept alive with the rest of the call.
    UniqueBstr url;
    VARIANT urlValue;
    // args[1] is pDisp and args[0] the URL by reference, again in reverse order of the event's
    // parameters.
    VARIANTARG args[2];
    DISPPARAMS params{args, nullptr, 2, 0};

    // Built like BeforeNavigate2Call but with only the two parameters of DocumentComplete.
    explicit DocumentCompleteCall(const char* address) : url(MakeBstr(address)) {
        VariantInit(&urlValue);
        V_VT(&urlValue) = VT_BSTR;
        V_BSTR(&urlValue) = url.get();
        VariantInit(&args[1]);
        V_VT(&args[1]) = VT_DISPATCH;
        V_DISPATCH(&args[1]) = nullptr;
        args[0] = ByRef(&urlValue);
    }
    // Copies would keep pointing at this object's arrays, so they are refused as above.
    DocumentCompleteCall(const DocumentCompleteCall&) = delete;
    DocumentCompleteCall& operator=(const DocumentCompleteCall&) = delete;
};

// Calls Invoke the way the control fires an event: as a method, with no result, no exception info
// and no argument-error index, returning Invoke's HRESULT as it stands.
HRESULT Send(IDispatch* site, DISPID id, DISPPARAMS* params) {
    return site->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr,
                        nullptr, nullptr);
}

// ------------------------------------------------------------------ the interfaces

TEST(BrowserSiteCom, EachQuestionGetsItsInterfaceAndAllShareThePrimary) {
    // A fresh log and site per test, so the events seen are only those this test caused.
    SiteLog log;
    RecordingSite site(log);
    // The one object through which every other interface is reached.
    IDispatch* primary = SiteDispatch(site);
    ASSERT_NE(primary, nullptr);

    // Cases with the same group must give the same pointer, different groups different ones.
    enum Group { kPrimary, kClientSite, kInPlaceSite, kFrame, kUiHandler, kNone };
    // Each interface asked for, its name for failure messages, and the group whose pointer it must
    // share.
    const struct {
        const IID* iid;
        const char* name;
        Group group;
    } cases[] = {
        {&IID_IUnknown, "IUnknown", kPrimary},
        {&IID_IDispatch, "IDispatch", kPrimary},
        {&IID_IOleClientSite, "IOleClientSite", kClientSite},
        {&IID_IOleWindow, "IOleWindow", kInPlaceSite},
        {&IID_IOleInPlaceSite, "IOleInPlaceSite", kInPlaceSite},
        {&IID_IOleInPlaceUIWindow, "IOleInPlaceUIWindow", kFrame},
        {&IID_IOleInPlaceFrame, "IOleInPlaceFrame", kFrame},
        {&IID_IDocHostUIHandler, "IDocHostUIHandler", kUiHandler},
        {&DIID_DWebBrowserEvents2, "DWebBrowserEvents2", kNone},
        {&kIidDocHostUIHandler2, "IDocHostUIHandler2", kNone},
        {&IID_IOleInPlaceSiteEx, "IOleInPlaceSiteEx", kNone},
        {&IID_IOleContainer, "IOleContainer", kNone},
        {&IID_IServiceProvider, "IServiceProvider", kNone},
        {&IID_IOleCommandTarget, "IOleCommandTarget", kNone},
        {&IID_IOleObject, "IOleObject", kNone},
        {&IID_IWebBrowser2, "IWebBrowser2", kNone},
    };
    // The first pointer seen for each group; kNone is left out, since refused interfaces have no
    // pointer to compare.
    void* byGroup[kNone] = {};
    // The count before this test's own references, read from AddRef and handed straight back,
    // because something else may already hold the object.
    const ULONG before = primary->AddRef() - 1;
    primary->Release();
    for (const auto& c : cases) {
        // Asked through the primary and through each interface it hands out.
        void* got = Sentinel<void>();
        // got starts as a sentinel, so a refusal that left the out-parameter alone would show
        // instead of the null it must write.
        HRESULT hr = primary->QueryInterface(*c.iid, &got);
        // A refused interface gives E_NOINTERFACE and writes null into the out-parameter.
        if (c.group == kNone) {
            EXPECT_EQ(hr, E_NOINTERFACE) << c.name;
            EXPECT_EQ(got, nullptr) << c.name;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << c.name;
        ASSERT_NE(got, nullptr) << c.name;
        // The first answer in a group becomes the pointer every later answer in that group must
        // equal.
        if (!byGroup[c.group]) byGroup[c.group] = got;
        EXPECT_EQ(got, byGroup[c.group]) << c.name;
        // IUnknown and IDispatch both answer with the primary pointer itself.
        if (c.group == kPrimary) {
            EXPECT_EQ(got, static_cast<void*>(primary)) << c.name;
        }
        // By COM's identity rule, asking any handed-out interface for IUnknown must give the
        // primary pointer.
        auto* through = static_cast<IUnknown*>(got);
        void* primaryAgain = nullptr;
        EXPECT_EQ(through->QueryInterface(IID_IUnknown, &primaryAgain), S_OK) << c.name;
        EXPECT_EQ(primaryAgain, static_cast<void*>(primary)) << c.name;
        // Two releases: one for got, one for primaryAgain.
        through->Release();
        through->Release();
    }
    // Pointers from different groups must all differ.
    for (int a = 0; a < kNone; ++a)
        for (int b = a + 1; b < kNone; ++b) EXPECT_NE(byGroup[a], byGroup[b]) << a << " " << b;
    // Every answer added exactly one reference, and every one was given back.
    EXPECT_EQ(primary->AddRef(), before + 1);
    // Back to the baseline, so every QueryInterface above added one reference and the two Releases
    // gave it back.
    EXPECT_EQ(primary->Release(), before);
    // A null out-pointer is refused with E_POINTER.
    EXPECT_EQ(primary->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
}

// The count is shared by all the interfaces and reaching zero frees nothing, so the site's object
// goes on answering.
TEST(BrowserSiteCom, OneCountThatNeverFreesTheObject) {
    SiteLog log;
    RecordingSite site(log);
    IDispatch* primary = SiteDispatch(site);
    // Two more interfaces held for the whole test, each with a reference included in the count
    // read below.
    ComPtr<IOleClientSite> client = Query<IOleClientSite>(primary, IID_IOleClientSite);
    ComPtr<IDocHostUIHandler> handler = Query<IDocHostUIHandler>(primary, IID_IDocHostUIHandler);
    ASSERT_TRUE(client && handler);
    // (A control, where there is one, holds references of its own: count from there.)
    const ULONG held = primary->AddRef() - 1;
    // AddRef through client returns held + 2, counting the AddRef just above on the primary: one
    // count for every interface.
    EXPECT_EQ(client->AddRef(), held + 2);
    // Release through handler undoes client's AddRef, and the primary's Release below undoes its
    // own.
    EXPECT_EQ(handler->Release(), held + 1);
    EXPECT_EQ(primary->Release(), held);
    // Down to nothing: each Release answers the new count, the last one 0, and the object
    // stays as it was.
    for (ULONG n = held; n > 0; --n) EXPECT_EQ(primary->Release(), n - 1);
    // With the count at zero, the handler still answers GetHostInfo as it does normally, so the
    // object was not freed.
    DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0, nullptr, nullptr};
    EXPECT_EQ(handler->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DOUTERBORDER));
    // AddRef from zero returns 1.
    EXPECT_EQ(primary->AddRef(), 1u);
    // Brings the count back to held, so client and handler can drop their own references when they
    // go out of scope.
    for (ULONG n = 1; n < held; ++n) primary->AddRef();
}

// Every host method that the site answers with a fixed value, and what it does with each
// out-parameter.
TEST(BrowserSiteCom, FixedAnswersOfTheHostInterfaces) {
    SiteLog log;
    RecordingSite site(log);
    IDispatch* primary = SiteDispatch(site);
    auto client = Query<IOleClientSite>(primary, IID_IOleClientSite);
    auto inPlace = Query<IOleInPlaceSite>(primary, IID_IOleInPlaceSite);
    auto frame = Query<IOleInPlaceFrame>(primary, IID_IOleInPlaceFrame);
    auto ui = Query<IDocHostUIHandler>(primary, IID_IDocHostUIHandler);
    ASSERT_TRUE(client && inPlace && frame && ui);

    // Out-parameters that the answer sets to null, and those it must not touch.
    IMoniker* moniker = Sentinel<IMoniker>();
    IOleContainer* container = Sentinel<IOleContainer>();
    UINT typeInfoCount = 77;
    ITypeInfo* typeInfo = Sentinel<ITypeInfo>();
    DISPID dispid = 77;
    // A real name for GetIDsOfNames; it must still answer E_NOTIMPL and leave dispid at 77.
    LPOLESTR name = const_cast<LPOLESTR>(L"Navigate");
    LPOLESTR keyPath = Sentinel<OLECHAR>();
    IDropTarget* dropTarget = Sentinel<IDropTarget>();
    LPWSTR translated = Sentinel<WCHAR>();
    IDataObject* filtered = Sentinel<IDataObject>();
    MSG msg{};
    RECT rect{1, 2, 3, 4};
    OLEMENUGROUPWIDTHS widths{};
    SIZE scroll{1, 1};
    POINT point{1, 1};

    // Method name for the failure message, expected HRESULT, and the call itself.
    const struct {
        const char* method;
        HRESULT expected;
        std::function<HRESULT()> call;
    } cases[] = {
        {"IDispatch::GetTypeInfoCount", E_NOTIMPL,
         [&] { return primary->GetTypeInfoCount(&typeInfoCount); }},
        {"IDispatch::GetTypeInfo", E_NOTIMPL,
         [&] { return primary->GetTypeInfo(0, LOCALE_USER_DEFAULT, &typeInfo); }},
        {"IDispatch::GetIDsOfNames", E_NOTIMPL,
         [&] { return primary->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid); }},
        {"IOleClientSite::SaveObject", S_OK, [&] { return client->SaveObject(); }},
        {"IOleClientSite::GetMoniker", E_NOTIMPL,
         [&] {
             // The two flags are plain enums; only the HRESULT and what happens to moniker matter
             // here.
             return client->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, &moniker);
         }},
        {"IOleClientSite::GetContainer", E_FAIL, [&] { return client->GetContainer(&container); }},
        {"IOleClientSite::ShowObject", S_OK, [&] { return client->ShowObject(); }},
        {"IOleClientSite::OnShowWindow", S_OK, [&] { return client->OnShowWindow(TRUE); }},
        {"IOleClientSite::RequestNewObjectLayout", S_OK,
         [&] { return client->RequestNewObjectLayout(); }},
        {"IOleInPlaceSite::ContextSensitiveHelp", E_NOTIMPL,
         [&] { return inPlace->ContextSensitiveHelp(TRUE); }},
        // Not activated in place yet.
        {"IOleInPlaceSite::CanInPlaceActivate", S_FALSE,
         [&] { return inPlace->CanInPlaceActivate(); }},
        {"IOleInPlaceSite::OnInPlaceActivate", S_OK, [&] { return inPlace->OnInPlaceActivate(); }},
        {"IOleInPlaceSite::OnUIActivate", S_OK, [&] { return inPlace->OnUIActivate(); }},
        {"IOleInPlaceSite::Scroll", E_NOTIMPL, [&] { return inPlace->Scroll(scroll); }},
        {"IOleInPlaceSite::OnUIDeactivate", S_OK, [&] { return inPlace->OnUIDeactivate(FALSE); }},
        {"IOleInPlaceSite::OnInPlaceDeactivate", S_OK,
         [&] { return inPlace->OnInPlaceDeactivate(); }},
        {"IOleInPlaceSite::DiscardUndoState", S_OK, [&] { return inPlace->DiscardUndoState(); }},
        {"IOleInPlaceSite::DeactivateAndUndo", S_OK, [&] { return inPlace->DeactivateAndUndo(); }},
        {"IOleInPlaceSite::OnPosRectChange", S_OK, [&] { return inPlace->OnPosRectChange(&rect); }},
        {"IOleInPlaceFrame::ContextSensitiveHelp", E_NOTIMPL,
         [&] { return frame->ContextSensitiveHelp(FALSE); }},
        {"IOleInPlaceFrame::RequestBorderSpace", S_OK,
         [&] { return frame->RequestBorderSpace(&rect); }},
        {"IOleInPlaceFrame::SetBorderSpace", S_OK, [&] { return frame->SetBorderSpace(&rect); }},
        {"IOleInPlaceFrame::SetActiveObject", S_OK,
         [&] { return frame->SetActiveObject(nullptr, L"page"); }},
        {"IOleInPlaceFrame::InsertMenus", E_NOTIMPL,
         [&] { return frame->InsertMenus(nullptr, &widths); }},
        {"IOleInPlaceFrame::SetMenu", E_NOTIMPL,
         [&] { return frame->SetMenu(nullptr, nullptr, nullptr); }},
        {"IOleInPlaceFrame::RemoveMenus", E_NOTIMPL, [&] { return frame->RemoveMenus(nullptr); }},
        {"IOleInPlaceFrame::SetStatusText", E_NOTIMPL,
         [&] { return frame->SetStatusText(L"Done"); }},
        {"IOleInPlaceFrame::EnableModeless", E_NOTIMPL,
         [&] { return frame->EnableModeless(TRUE); }},
        {"IOleInPlaceFrame::TranslateAccelerator", E_NOTIMPL,
         [&] { return frame->TranslateAccelerator(&msg, 0); }},
        {"IDocHostUIHandler::ShowContextMenu", E_NOTIMPL,
         [&] { return ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &point, nullptr, nullptr); }},
        {"IDocHostUIHandler::ShowUI", E_NOTIMPL,
         [&] { return ui->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr); }},
        {"IDocHostUIHandler::HideUI", E_NOTIMPL, [&] { return ui->HideUI(); }},
        {"IDocHostUIHandler::UpdateUI", E_NOTIMPL, [&] { return ui->UpdateUI(); }},
        {"IDocHostUIHandler::EnableModeless", E_NOTIMPL, [&] { return ui->EnableModeless(FALSE); }},
        {"IDocHostUIHandler::OnDocWindowActivate", E_NOTIMPL,
         [&] { return ui->OnDocWindowActivate(TRUE); }},
        {"IDocHostUIHandler::OnFrameWindowActivate", E_NOTIMPL,
         [&] { return ui->OnFrameWindowActivate(TRUE); }},
        {"IDocHostUIHandler::ResizeBorder", E_NOTIMPL,
         [&] { return ui->ResizeBorder(&rect, nullptr, TRUE); }},
        {"IDocHostUIHandler::TranslateAccelerator", E_NOTIMPL,
         [&] { return ui->TranslateAccelerator(&msg, nullptr, 0); }},
        {"IDocHostUIHandler::GetOptionKeyPath", E_NOTIMPL,
         [&] { return ui->GetOptionKeyPath(&keyPath, 0); }},
        {"IDocHostUIHandler::GetDropTarget", E_NOTIMPL,
         [&] { return ui->GetDropTarget(nullptr, &dropTarget); }},
        {"IDocHostUIHandler::TranslateUrl", E_NOTIMPL,
         [&] { return ui->TranslateUrl(0, const_cast<LPWSTR>(L"http://x/"), &translated); }},
        {"IDocHostUIHandler::FilterDataObject", E_NOTIMPL,
         [&] { return ui->FilterDataObject(nullptr, &filtered); }},
    };
    // The calls run in table order, each against the same variables declared above.
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.method;

    // GetMoniker and GetContainer clear their out-parameters even though they fail.
    EXPECT_EQ(moniker, nullptr);
    EXPECT_EQ(container, nullptr);
    // Every other out-parameter stays exactly as it was set before the calls.
    EXPECT_EQ(typeInfoCount, 77u);
    EXPECT_EQ(typeInfo, Sentinel<ITypeInfo>());
    EXPECT_EQ(dispid, 77);
    EXPECT_EQ(keyPath, Sentinel<OLECHAR>());
    EXPECT_EQ(dropTarget, Sentinel<IDropTarget>());
    EXPECT_EQ(translated, Sentinel<WCHAR>());
    EXPECT_EQ(filtered, Sentinel<IDataObject>());
    // None of these calls reaches the site's OnBeforeNavigate2 or OnDocumentComplete.
    EXPECT_TRUE(log.events.empty());
    // A null out-pointer is no reason to crash.
    EXPECT_EQ(client->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, nullptr),
              E_NOTIMPL);
    // The same two methods keep their HRESULT when given null instead of an out-pointer.
    EXPECT_EQ(client->GetContainer(nullptr), E_FAIL);
}

// GetHostInfo ORs in DOCHOSTUIFLAG_NO3DOUTERBORDER and leaves the caller's other flags and fields
// as they came.
TEST(BrowserSiteCom, HostInfoAddsOnlyTheOuterBorderFlag) {
    SiteLog log;
    RecordingSite site(log);
    auto ui = Query<IDocHostUIHandler>(SiteDispatch(site), IID_IDocHostUIHandler);
    ASSERT_TRUE(ui);
    // Caller flags including none, the border flag already set, and every bit set; for 0xFFFFFFFF
    // the OR changes nothing, and a flag already present stays present.
    const DWORD callers[] = {0, DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO,
                             DOCHOSTUIFLAG_NO3DOUTERBORDER, 0xFFFFFFFFu,
                             DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_THEME};
    OLECHAR css[] = L"body{}";
    for (DWORD flags : callers) {
        // Every field is preset, so a field the site overwrote would show.
        DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), flags, DOCHOSTUIDBLCLK_SHOWCODE, css, nullptr};
        EXPECT_EQ(ui->GetHostInfo(&info), S_OK) << flags;
        EXPECT_EQ(info.dwFlags, flags | DOCHOSTUIFLAG_NO3DOUTERBORDER) << flags;
        EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO)) << flags;
        EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_SHOWCODE)) << flags;
        // The caller's stylesheet pointer comes back unchanged, not replaced or cleared.
        EXPECT_EQ(info.pchHostCss, css) << flags;
        EXPECT_EQ(info.pchHostNS, nullptr) << flags;
    }
    // A null DOCHOSTUIINFO is refused with E_INVALIDARG.
    EXPECT_EQ(ui->GetHostInfo(nullptr), E_INVALIDARG);
}

TEST(BrowserSiteCom, OnlyTheLoginPageAnswersForAnExternalObject) {
    SiteLog log;
    // A plain site and a login page side by side, asked the same question.
    RecordingSite plain(log);
    WebFormLogin login(&NoUpdate);
    auto plainUi = Query<IDocHostUIHandler>(SiteDispatch(plain), IID_IDocHostUIHandler);
    auto loginUi = Query<IDocHostUIHandler>(SiteDispatch(login), IID_IDocHostUIHandler);
    ASSERT_TRUE(plainUi && loginUi);

    // external starts as a sentinel to show whether GetExternal writes it.
    IDispatch* external = Sentinel<IDispatch>();
    // The plain site refuses with E_NOTIMPL and leaves external untouched.
    EXPECT_EQ(plainUi->GetExternal(&external), E_NOTIMPL);
    EXPECT_EQ(external, Sentinel<IDispatch>());
    // The login page answers S_OK and writes a null external object.
    EXPECT_EQ(loginUi->GetExternal(&external), S_OK);
    EXPECT_EQ(external, nullptr);
    EXPECT_EQ(loginUi->GetExternal(nullptr), E_INVALIDARG);
}

// RecordingSite's host defaults to null, so the site has no window to give.
TEST(BrowserSiteCom, WithoutAHostWindowTheContextIsEmpty) {
    SiteLog log;
    RecordingSite site(log);
    auto inPlace = Query<IOleInPlaceSite>(SiteDispatch(site), IID_IOleInPlaceSite);
    ASSERT_TRUE(inPlace);
    // GetWindow succeeds but writes null.
    HWND window = Sentinel<HWND__>();
    EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
    EXPECT_EQ(window, nullptr);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT position{9, 9, 9, 9}, clip{9, 9, 9, 9};
    OLEINPLACEFRAMEINFO info{};
    // Even without a window, GetWindowContext succeeds and fills all five out-parameters.
    ASSERT_EQ(inPlace->GetWindowContext(&frame, &doc, &position, &clip, &info), S_OK);
    // The frame comes back holding a reference, which is given back here.
    frame->Release();
    // Position comes back empty and the frame info has no window.
    EXPECT_TRUE(FromRECT(position).IsEmpty());
    EXPECT_EQ(info.hwndFrame, nullptr);
}

// ------------------------------------------------------------------ the events

TEST(BrowserSiteEvents, BeforeNavigate2ReachesTheSiteAndItsCancelTheControl) {
    // The address sent, the address the site should log, whether the site cancels, and the Cancel
    // flag before and after the call.
    const struct {
        const char* url;
        const char* reported;
        bool siteCancels;
        VARIANT_BOOL initial;
        VARIANT_BOOL expected;
    } cases[] = {
        {"http://127.0.0.1:8480/client/gamecode/somu/skin/as/",
         "http://127.0.0.1:8480/client/gamecode/somu/skin/as/", false, VARIANT_FALSE,
         VARIANT_FALSE},
        {"http://127.0.0.1:8480/play_gamecode/somu/?server=1",
         "http://127.0.0.1:8480/play_gamecode/somu/?server=1", true, VARIANT_FALSE, VARIANT_TRUE},
        {"http://例子.测试/登录?名字=é&x=ü", "http://例子.测试/登录?名字=é&x=ü", true,
         VARIANT_FALSE, VARIANT_TRUE},
        // The site never clears a cancel that the control had already set.
        {"http://127.0.0.1/", "http://127.0.0.1/", false, VARIANT_TRUE, VARIANT_TRUE},
        {"", "", false, VARIANT_FALSE, VARIANT_FALSE},
        {"(null)", "", false, VARIANT_FALSE, VARIANT_FALSE},
    };
    // Each case gets its own site and log, so exactly one event is expected in each.
    for (const auto& c : cases) {
        SiteLog log;
        RecordingSite site(log);
        site.cancel = c.siteCancels;
        // In the fourth case the control's flag starts VARIANT_TRUE, the site does not cancel, and
        // the flag stays VARIANT_TRUE.
        BeforeNavigate2Call call(c.url, c.initial);
        EXPECT_EQ(Send(SiteDispatch(site), DISPID_BEFORENAVIGATE2, &call.params), S_OK) << c.url;
        // The site sees the address as UTF-8, with non-ASCII characters intact, and the null BSTR
        // as "".
        EXPECT_EQ(log.events, std::vector<std::string>{std::string("before ") + c.reported})
            << c.url;
        EXPECT_EQ(call.cancel, c.expected) << c.url;
    }
}

// WebFormLogin's own OnBeforeNavigate2 decides: the play_gamecode address is cancelled, while the
// skin page passes.
TEST(BrowserSiteEvents, TheLoginPageCancelsTheGameAddressThroughTheControlsFlag) {
    WebFormLogin login(&NoUpdate);
    const struct {
        const char* url;
        VARIANT_BOOL expected;
    } cases[] = {{"http://127.0.0.1:8480/client/gamecode/somu/skin/as/", VARIANT_FALSE},
                 {"http://127.0.0.1:8480/play_gamecode/somu/?server=1", VARIANT_TRUE}};
    for (const auto& c : cases) {
        // The flag starts clear, so VARIANT_TRUE afterwards can only come from the login page.
        BeforeNavigate2Call call(c.url, VARIANT_FALSE);
        EXPECT_EQ(Send(SiteDispatch(login), DISPID_BEFORENAVIGATE2, &call.params), S_OK);
        EXPECT_EQ(call.cancel, c.expected) << c.url;
    }
}

// The site logs the address exactly as sent, non-ASCII characters included.
TEST(BrowserSiteEvents, DocumentCompleteReachesTheSiteWithItsAddress) {
    const char* urls[] = {"http://127.0.0.1:8480/client/gamecode/somu/skin/as/",
                          "http://127.0.0.1:8480/frames/a.html", "http://例子.测试/页面?é"};
    for (const char* url : urls) {
        SiteLog log;
        RecordingSite site(log);
        DocumentCompleteCall call(url);
        EXPECT_EQ(Send(SiteDispatch(site), DISPID_DOCUMENTCOMPLETE, &call.params), S_OK) << url;
        EXPECT_EQ(log.events, std::vector<std::string>{std::string("complete ") + url}) << url;
    }
}

TEST(BrowserSiteEvents, MalformedArgumentsAreRefusedAndReachNothing) {
    // An integer VARIANT to point the URL argument at, for the cases where the URL is not a
    // string.
    VARIANT number;
    VariantInit(&number);
    V_VT(&number) = VT_I4;
    V_I4(&number) = 5;
    const struct {
        const char* what;
        DISPID id;
        // Spoils a well-formed call in place; a null spoil means Send gets no DISPPARAMS at all.
        std::function<void(DISPPARAMS&, VARIANTARG*)> spoil;
    } cases[] = {
        {"no parameters", DISPID_BEFORENAVIGATE2, nullptr},
        {"no argument array", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS& p, VARIANTARG*) { p.rgvarg = nullptr; }},
        {"too few arguments", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS& p, VARIANTARG*) { p.cArgs = 6; }},
        {"no arguments", DISPID_BEFORENAVIGATE2, [](DISPPARAMS& p, VARIANTARG*) { p.cArgs = 0; }},
        {"URL by reference to nothing", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS&, VARIANTARG* a) { V_VARIANTREF(&a[5]) = nullptr; }},
        {"URL not a string", DISPID_BEFORENAVIGATE2,
         [&](DISPPARAMS&, VARIANTARG* a) { V_VARIANTREF(&a[5]) = &number; }},
        {"URL an empty VARIANT", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS&, VARIANTARG* a) { V_VT(&a[5]) = VT_EMPTY; }},
        {"cancel by value", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS&, VARIANTARG* a) {
             // The Cancel argument sent by value loses VT_BYREF, so the site has nothing to write
             // through.
             V_VT(&a[0]) = VT_BOOL;
             V_BOOL(&a[0]) = VARIANT_FALSE;
         }},
        {"cancel by reference to nothing", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS&, VARIANTARG* a) { V_BOOLREF(&a[0]) = nullptr; }},
        {"cancel of another type", DISPID_BEFORENAVIGATE2,
         [](DISPPARAMS&, VARIANTARG* a) { V_VT(&a[0]) = VT_BYREF | VT_I4; }},
        {"document: no parameters", DISPID_DOCUMENTCOMPLETE, nullptr},
        {"document: too few arguments", DISPID_DOCUMENTCOMPLETE,
         [](DISPPARAMS& p, VARIANTARG*) { p.cArgs = 1; }},
        {"document: URL by reference to nothing", DISPID_DOCUMENTCOMPLETE,
         [](DISPPARAMS&, VARIANTARG* a) { V_VARIANTREF(&a[0]) = nullptr; }},
        {"document: URL not a string", DISPID_DOCUMENTCOMPLETE,
         [&](DISPPARAMS&, VARIANTARG* a) { V_VARIANTREF(&a[0]) = &number; }},
    };
    for (const auto& c : cases) {
        SiteLog log;
        RecordingSite site(log);
        // The site would cancel and log if anything reached it, so a malformed call that got
        // through would show.
        site.cancel = true;
        // Both calls are built on every round; only the one matching the case's DISPID is sent.
        BeforeNavigate2Call before("http://127.0.0.1/page", VARIANT_FALSE);
        DocumentCompleteCall complete("http://127.0.0.1/page");
        // Chooses the DISPPARAMS of the event the case sends.
        DISPPARAMS& params = c.id == DISPID_BEFORENAVIGATE2 ? before.params : complete.params;
        // A case without spoil sends null; otherwise the edited params are sent.
        DISPPARAMS* sent = c.spoil ? &params : nullptr;
        // The array is passed before spoil runs, so spoil can still reach it even after clearing
        // p.rgvarg.
        if (c.spoil) c.spoil(params, params.rgvarg);
        // Every malformed form is refused with E_INVALIDARG.
        EXPECT_EQ(Send(SiteDispatch(site), c.id, sent), E_INVALIDARG) << c.what;
        EXPECT_TRUE(log.events.empty()) << c.what;
        // The Cancel flag is untouched; for the DocumentComplete cases it is never sent at all.
        EXPECT_EQ(before.cancel, VARIANT_FALSE) << c.what;
    }
}

// Any DISPID other than the two events is refused with E_NOTIMPL, whatever the arguments.
TEST(BrowserSiteEvents, OtherEventsAreNotImplementedAndReachNothing) {
    // Other DWebBrowserEvents2 events, plus 0 and -1, which name no event.
    const DISPID others[] = {DISPID_NAVIGATECOMPLETE2,
                             DISPID_DOWNLOADBEGIN,
                             DISPID_DOWNLOADCOMPLETE,
                             DISPID_NAVIGATEERROR,
                             DISPID_NEWWINDOW2,
                             DISPID_STATUSTEXTCHANGE,
                             DISPID_TITLECHANGE,
                             DISPID_PROGRESSCHANGE,
                             0,
                             -1};
    for (DISPID id : others) {
        SiteLog log;
        RecordingSite site(log);
        // The site would cancel and log if an event reached it.
        site.cancel = true;
        // Arguments shaped like a navigation's, so that a wrong dispatch would show.
        BeforeNavigate2Call call("http://127.0.0.1/page", VARIANT_FALSE);
        // E_NOTIMPL both with navigation-shaped arguments and with none.
        EXPECT_EQ(Send(SiteDispatch(site), id, &call.params), E_NOTIMPL) << id;
        EXPECT_EQ(Send(SiteDispatch(site), id, nullptr), E_NOTIMPL) << id;
        EXPECT_TRUE(log.events.empty()) << id;
        // Cancel stays as the control set it, so nothing was decoded as a navigation.
        EXPECT_EQ(call.cancel, VARIANT_FALSE) << id;
    }
}

// Deleting the site while something still holds its COM object: the object stays, answers,
// and hands nothing on to the site that is gone.
TEST(BrowserSiteEvents, NothingReachesADeletedSite) {
    // The site is created on the heap so that it can be deleted while its COM object is still
    // held.
    SiteLog log;
    auto* site = new RecordingSite(log);
    site->cancel = true;
    IDispatch* primary = SiteDispatch(*site);
    // An extra reference, like a control's, that keeps the object past the site's deletion; it is
    // given back at the end.
    primary->AddRef();
    auto ui = Query<IDocHostUIHandler>(primary, IID_IDocHostUIHandler);
    auto inPlace = Query<IOleInPlaceSite>(primary, IID_IOleInPlaceSite);
    ASSERT_TRUE(ui && inPlace);
    // From here on, only the COM object and the two interfaces held above are left.
    delete site;

    BeforeNavigate2Call before("http://127.0.0.1/page", VARIANT_FALSE);
    DocumentCompleteCall complete("http://127.0.0.1/page");
    // Both events are still accepted with S_OK, but reach no site.
    EXPECT_EQ(Send(primary, DISPID_BEFORENAVIGATE2, &before.params), S_OK);
    EXPECT_EQ(Send(primary, DISPID_DOCUMENTCOMPLETE, &complete.params), S_OK);
    // The deleted site logged nothing and did not cancel, though its cancel was set.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(before.cancel, VARIANT_FALSE);
    HWND window = Sentinel<HWND__>();
    // With no site, GetWindow succeeds and writes null, and CanInPlaceActivate answers S_FALSE.
    EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(inPlace->CanInPlaceActivate(), S_FALSE);
    DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0, nullptr, nullptr};
    // GetHostInfo still answers S_OK with no site behind it.
    EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
    // (The object is left behind on purpose: the control may still call it.)
    primary->Release();
}

// ------------------------------------------------------------------ without the control

TEST(BrowserSiteWindows, WithoutTheControlThereIsNothingToFindOrAsk) {
    SiteLog log;
    RecordingSite site(log);
    // Where the control loads, this test's premise fails, so it is skipped rather than failed.
    if (site.GetWebBrowser2()) GTEST_SKIP() << "the web browser control is available here";
    // The COM object exists even without the control.
    EXPECT_NE(SiteDispatch(site), nullptr);
    // Without the control, FindIEServerWindow finds no window, TranslatePageKey answers
    // Unavailable, and neither InPlaceActivate nor Navigate succeeds.
    EXPECT_EQ(site.FindIEServerWindow(), nullptr);
    EXPECT_EQ(TranslatePageKey(site, WM_KEYDOWN, VK_TAB, 0x000F0001), PageKeyResult::Unavailable);
    EXPECT_FALSE(site.InPlaceActivate());
    EXPECT_FALSE(site.Navigate("http://127.0.0.1/"));
}

}  // namespace
}  // namespace qelmar
