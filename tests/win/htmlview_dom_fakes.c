// The page element and click event stand-ins of htmlview_dom_fakes.h.
#define COBJMACROS
#include <windows.h>
// (after windows.h)
#include <mshtml.h>
#include <oleauto.h>
#include <stdlib.h>

#include "htmlview_dom_fakes.h"

// Counts fakes made and not yet freed: each New adds one and each last Release takes one away, so
// a test can check that the view released every element and event it was given.
static LONG g_alive;

LONG FakeDomObjectsAlive(void) { return g_alive; }

// ------------------------------------------------------------------ the element

typedef struct {
    // The interface comes first, so the interface pointer and the struct's address are the same;
    // ElementOf and the returned IUnknown* rely on that.
    IHTMLElement iface;
    LONG refs;
    BSTR tag;  // null: get_tagName fails
    // hrefText is owned by the element and used by both the text and the number answers.
    enum FakeHref href;
    BSTR hrefText;
    // Holds its own reference, released when the element goes.
    IHTMLElement* parent;
    // Nonzero: get_parentElement fails.
    int parentFails;
} FakeElement;

static FakeElement* ElementOf(IHTMLElement* iface) { return (FakeElement*)iface; }

static HRESULT STDMETHODCALLTYPE ElementQueryInterface(IHTMLElement* This, REFIID riid,
                                                       void** ppv) {
    if (!ppv) return E_POINTER;
    // IDispatch is answered with the same pointer because IHTMLElement derives from it, though its
    // IDispatch slots in the table are null.
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IDispatch) ||
        IsEqualIID(riid, &IID_IHTMLElement)) {
        *ppv = This;
        IHTMLElement_AddRef(This);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE ElementAddRef(IHTMLElement* This) {
    return InterlockedIncrement(&ElementOf(This)->refs);
}

// On the last reference, the element drops its parent's reference and frees both strings;
// SysFreeString accepts null, so a missing tag or hrefText needs no check.
static ULONG STDMETHODCALLTYPE ElementRelease(IHTMLElement* This) {
    FakeElement* e = ElementOf(This);
    LONG left = InterlockedDecrement(&e->refs);
    if (left == 0) {
        if (e->parent) IHTMLElement_Release(e->parent);
        SysFreeString(e->tag);
        SysFreeString(e->hrefText);
        HeapFree(GetProcessHeap(), 0, e);
        InterlockedDecrement(&g_alive);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE ElementGetAttribute(IHTMLElement* This, BSTR name, LONG flags,
                                                     VARIANT* value) {
    FakeElement* e = ElementOf(This);
    if (!value || !name) return E_POINTER;
    // Only flags 0 is answered, as the header promises.
    if (flags != 0) return E_INVALIDARG;
    VariantInit(value);
    // The name is compared without regard to case, so "HREF" is found too; any other name, or an
    // absent href, gives S_OK with VT_NULL.
    if (lstrcmpiW(name, L"href") != 0 || e->href == kFakeHrefAbsent) {
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    switch (e->href) {
        case kFakeHrefText:
            V_VT(value) = VT_BSTR;
            // The caller gets its own copy to clear; a null hrefText has length 0 and gives an
            // empty BSTR.
            V_BSTR(value) = SysAllocStringLen(e->hrefText, SysStringLen(e->hrefText));
            return S_OK;
        case kFakeHrefNumber:
            V_VT(value) = VT_I4;
            // Parsed in base 10: "42" gives 42, "abc" gives 0, and a null hrefText gives 0.
            V_I4(value) = (LONG)wcstol(e->hrefText ? e->hrefText : L"0", NULL, 10);
            return S_OK;
        // kFakeHrefFails ends here, with value left VT_EMPTY from VariantInit.
        default:
            return E_FAIL;
    }
}

static HRESULT STDMETHODCALLTYPE ElementGetTagName(IHTMLElement* This, BSTR* tag) {
    FakeElement* e = ElementOf(This);
    if (!tag) return E_POINTER;
    if (!e->tag) return E_FAIL;
    *tag = SysAllocString(e->tag);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE ElementGetParent(IHTMLElement* This, IHTMLElement** parent) {
    FakeElement* e = ElementOf(This);
    if (!parent) return E_POINTER;
    // The failure is checked before the parent, and *parent is left untouched; with no parent the
    // answer is S_OK with null.
    if (e->parentFails) return E_FAIL;
    *parent = e->parent;
    if (e->parent) IHTMLElement_AddRef(e->parent);
    return S_OK;
}

// Slots not named here stay null.
static IHTMLElementVtbl g_elementMethods = {
    .QueryInterface = ElementQueryInterface,
    .AddRef = ElementAddRef,
    .Release = ElementRelease,
    .getAttribute = ElementGetAttribute,
    .get_tagName = ElementGetTagName,
    .get_parentElement = ElementGetParent,
};

IUnknown* FakeElementNew(const wchar_t* tag, enum FakeHref href, const wchar_t* hrefText,
                         IUnknown* parent, int parentFails) {
    // Zeroed memory keeps parent and source null when no parent is given or its query fails.
    FakeElement* e = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *e);
    if (!e) return NULL;
    e->iface.lpVtbl = &g_elementMethods;
    e->refs = 1;
    e->tag = tag ? SysAllocString(tag) : NULL;
    e->href = href;
    e->hrefText = hrefText ? SysAllocString(hrefText) : NULL;
    // The query gives the element its own reference to the parent, and the caller keeps its own; a
    // parent that is not an IHTMLElement leaves e->parent null.
    if (parent) IUnknown_QueryInterface(parent, &IID_IHTMLElement, (void**)&e->parent);
    e->parentFails = parentFails;
    InterlockedIncrement(&g_alive);
    return (IUnknown*)&e->iface;
}

// ------------------------------------------------------------------ the click event

typedef struct {
    IHTMLEventObj iface;
    LONG refs;
    // Holds its own reference, released with the event.
    IHTMLElement* source;
    int sourceFails;
} FakeEvent;

static FakeEvent* EventOf(IHTMLEventObj* iface) { return (FakeEvent*)iface; }

static HRESULT STDMETHODCALLTYPE EventQueryInterface(IHTMLEventObj* This, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IDispatch) ||
        IsEqualIID(riid, &IID_IHTMLEventObj)) {
        *ppv = This;
        IHTMLEventObj_AddRef(This);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE EventAddRef(IHTMLEventObj* This) {
    return InterlockedIncrement(&EventOf(This)->refs);
}

static ULONG STDMETHODCALLTYPE EventRelease(IHTMLEventObj* This) {
    FakeEvent* e = EventOf(This);
    LONG left = InterlockedDecrement(&e->refs);
    if (left == 0) {
        if (e->source) IHTMLElement_Release(e->source);
        HeapFree(GetProcessHeap(), 0, e);
        InterlockedDecrement(&g_alive);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE EventGetSource(IHTMLEventObj* This, IHTMLElement** source) {
    FakeEvent* e = EventOf(This);
    if (!source) return E_POINTER;
    // Fails before touching *source; with no source it answers S_OK with null.
    if (e->sourceFails) return E_FAIL;
    *source = e->source;
    if (e->source) IHTMLElement_AddRef(e->source);
    return S_OK;
}

static IHTMLEventObjVtbl g_eventMethods = {
    .QueryInterface = EventQueryInterface,
    .AddRef = EventAddRef,
    .Release = EventRelease,
    .get_srcElement = EventGetSource,
};

IUnknown* FakeClickEventNew(IUnknown* source, int sourceFails) {
    FakeEvent* e = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *e);
    if (!e) return NULL;
    e->iface.lpVtbl = &g_eventMethods;
    e->refs = 1;
    // Like the element's parent: a source that is not an IHTMLElement leaves it null.
    if (source) IUnknown_QueryInterface(source, &IID_IHTMLElement, (void**)&e->source);
    e->sourceFails = sourceFails;
    InterlockedIncrement(&g_alive);
    return (IUnknown*)&e->iface;
}
