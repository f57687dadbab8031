// The Windows edition hosts the system browser control through its own OLE site; until that
// site is built, the wrapper has no view: activation and navigation report false and no
// event arrives.
#include "browser/webbrowser.h"

namespace qelmar {

struct CWebBrowserBase::Engine {};

bool CWebBrowserBase::EngineAvailable() const { return false; }
Rect CWebBrowserBase::EngineHostClientRect() { return Rect{}; }
bool CWebBrowserBase::EngineActivate(const Rect&) { return false; }
bool CWebBrowserBase::EnginePlace(const Rect&) { return false; }
bool CWebBrowserBase::EngineNavigate(const std::string&) { return false; }
void CWebBrowserBase::EngineDetach() {}
void* CWebBrowserBase::GetWebBrowser2() const { return nullptr; }
void* CWebBrowserBase::FindIEServerWindow() const { return nullptr; }

}  // namespace qelmar
