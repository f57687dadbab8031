// Windows edition: what the login window and the tests reach of the browser site beyond the
// portable interface of webbrowser.h.
#pragma once

#include <windows.h>

#include "browser/webbrowser.h"

namespace qelmar {

// The site's own COM object, as the control sees it (its primary interface, which is also its
// IUnknown). Borrowed: no reference is added. Never null; it lives as long as the site.
IDispatch* SiteDispatch(CWebBrowserBase& site);

// Starting at `window`, follows first children down to the window of class
// "Internet Explorer_Server" and returns it; null when the chain ends without one.
HWND FindPageWindowFrom(HWND window);

// A key message handed to the page, as the login window forwards Tab and the Ctrl+A, C, V, X
// editing keys: addressed to the page's inner window and translated by the document's
// in-place active object.
enum class PageKeyResult {
    Handled,     // the document translated it
    NotHandled,  // the document declined it
    Unavailable  // no browser, no document or no in-place active object to ask
};
PageKeyResult TranslatePageKey(CWebBrowserBase& site, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qelmar
