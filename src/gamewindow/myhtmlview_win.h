// Windows edition: what the game window and the tests reach of the game page view beyond the
// portable interface of myhtmlview.h.
#pragma once

#include <windows.h>
// (after windows.h)
#include <exdisp.h>

#include "gamewindow/myhtmlview.h"

namespace qelmar {

// The control id and window name of the view's window, a child of the game window.
constexpr int kHtmlViewControlId = 10000;
constexpr wchar_t kHtmlViewWindowName[] = L"MyWebBrowser";

// The view's OLE site as the control sees it (its primary interface, which is also its
// IUnknown, and the sink of the control's DWebBrowserEvents2). Borrowed: no reference is added.
// Never null; it lives at least as long as the view.
IDispatch* HtmlViewSite(CMyHtmlView& view);

// The view's click sink (SDocEvtHandler) as a document's connection point receives it.
// Borrowed, never null.
IDispatch* HtmlViewClickSink(CMyHtmlView& view);

// The control's IWebBrowser2 (borrowed), or null when the view has no control.
IWebBrowser2* HtmlViewBrowser(CMyHtmlView& view);

// Connects the click sink to `document` (through its HTMLDocumentEvents2 connection point),
// after disconnecting it from the document it was connected to before. A null document, or one
// without that connection point, leaves the sink unconnected. The view does this with the
// control's current document after each completed top-level document. True when connected.
bool ConnectDocumentEvents(CMyHtmlView& view, IDispatch* document);

// The view's part of the message loop, for the game window's filter: right-button presses and
// double clicks on the page are discarded. True when the message must not be dispatched.
bool PreTranslatePageMessage(CMyHtmlView& view, MSG& msg);

// Key messages for the page, after the window's own key rules: the document's in-place active
// object translates them first (Tab, the clipboard keys, Delete in form fields). True when it
// did, and the message must not be dispatched. False without a loaded document.
bool TranslatePageAccelerator(CMyHtmlView& view, MSG& msg);

}  // namespace qelmar
