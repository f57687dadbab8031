/*
 * Every page key is reported as unavailable, never translated.
 */
#include "browser/browsersite_win.h"

namespace qelmar {

PageKeyResult TranslatePageKey(CWebBrowserBase&, UINT, WPARAM, LPARAM) {
    return PageKeyResult::Unavailable;
}

}  // namespace qelmar
