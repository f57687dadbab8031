// Windows-only access to the browser site (placeholder until the site lands).
#pragma once

#include <windows.h>

#include "browser/webbrowser.h"

namespace qelmar {

enum class PageKeyResult { Handled, NotHandled, Unavailable };
PageKeyResult TranslatePageKey(CWebBrowserBase& site, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace qelmar
