#include "login/webformlogin.h"

#include "base/text.h"
#include "update/updatedriver.h"

namespace qelmar {

std::string g_strGameAddress;
const char kGameAddressMarker[] = "play_gamecode";

WebFormLogin::WebFormLogin(UpdateRunner runUpdate)
    : m_runUpdate(runUpdate ? runUpdate : &RunUpdate) {}

NativeWindow WebFormLogin::GetHWND() { return m_pOwner ? m_pOwner->OwnerWindow() : nullptr; }

// Every navigation of the page and its frames: the one that carries the marker is cancelled,
// so the page stays where it is; the owner hears of each one and decides by the marker itself.
void WebFormLogin::OnBeforeNavigate2(const std::string& url, bool* cancel) {
    if (Contains(url, kGameAddressMarker)) *cancel = true;
    if (!m_pOwner) return;
    g_strGameAddress = url;
    m_pOwner->SendCommand(kCmdLoginNavigated);
}

// The first completed document runs the self-update (which may end the process); the page is
// shown only when it returns, and again after each further document, which changes nothing.
void WebFormLogin::OnDocumentComplete(const std::string&) {
    if (m_bUpdateStarted == 0) {
        m_runUpdate();
        m_bUpdateStarted = 1;
    }
    SetPosition(m_rcPage);
}

}  // namespace qelmar
