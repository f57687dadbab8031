#include "browser/webbrowser.h"

namespace qelmar {

CWebBrowserBase::CWebBrowserBase() { EngineCreate(); }

// The view stays where it is (the owner deletes the site only when the process ends); only
// its events stop reaching this object.
CWebBrowserBase::~CWebBrowserBase() { EngineDetach(); }

bool CWebBrowserBase::InPlaceActivate() {
    if (!EngineAvailable()) return false;
    if (m_rcPos.IsEmpty()) m_rcPos = EngineHostClientRect();
    if (m_bInPlace) return true;
    m_bInPlace = true;
    return EngineActivate(m_rcPos);
}

bool CWebBrowserBase::SetPosition(const Rect& rect) {
    if (m_bInPlace && !EnginePlace(rect)) return false;
    m_rcPos = rect;
    return true;
}

bool CWebBrowserBase::Navigate(const std::string& url) {
    m_strUrl = url;
    return EngineNavigate(url);
}

bool CWebBrowserBase::DispatchBeforeNavigate2(const std::string& url) {
    bool cancel = false;
    OnBeforeNavigate2(url, &cancel);
    return cancel;
}

void CWebBrowserBase::DispatchDocumentComplete(const std::string& url) { OnDocumentComplete(url); }

}  // namespace qelmar
