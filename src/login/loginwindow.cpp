#include "login/loginwindow.h"

#include "base/process.h"
#include "base/text.h"
#include "install/install.h"
#include "install/texts.h"
#include "update/fileinfo.h"
#include "widgets/messagebox.h"

namespace qelmar {

COstrelLogin::COstrelLogin(LoginView& view, LoginServices services)
    : m_view(view), m_services(services) {
    if (!m_services.installLauncher) m_services.installLauncher = &InstallLauncher;
}

COstrelLogin::~COstrelLogin() = default;

bool COstrelLogin::OnInitDialog() {
    m_view.SetTitle(LoadText(kTextDisplayName));
    m_view.SetColourKeyAndAlpha(kColourKeyGreen, kLoginAlpha);
    m_view.SetClientSize(kLoginWidth, kLoginHeight);

    // The page's site; activated while its rectangle is still empty, so over the whole window.
    m_pSite = std::make_unique<WebFormLogin>(m_services.runUpdate);
    m_pSite->SetOwner(this);
    m_pSite->InPlaceActivate();

    // The page is asked for at once: the engine fetches it while the skin is drawn, the
    // buttons are made and the launcher is installed. It sits between the top strip and
    // the bottom strip and stays hidden until it has loaded (and, the first time, until
    // the self-update has had its say).
    const Rect client = m_view.ClientRect();
    m_pSite->m_rcPage = Rect{client.left, client.top + 21, client.right, client.bottom - 18};
    m_pSite->Navigate(LoadText(kTextLoginUrl));
    m_pSite->SetPosition(Rect{});

    m_view.SetBackgroundBitmap(kLoginBackgroundBitmap);
    const int w = client.Width();
    m_btnMin = LoginButton{kCmdLoginMinimise, Rect{w - 53, 2, w - 53 + 20, 2 + 20}, 310, 311, 312};
    m_view.PlaceButton(m_btnMin);
    m_btnClose = LoginButton{kCmdLoginClose, Rect{w - 30, 0, w - 30 + 25, 25}, 307, 308, 309};
    m_view.PlaceButton(m_btnClose);

    m_services.installLauncher();
    return true;
}

void COstrelLogin::OnCommand(int id) {
    switch (id) {
        case kCmdLoginMinimise:
            m_view.Minimise();
            break;
        case kCmdLoginClose:
            Close();
            break;
        case kCmdLoginNavigated:
            // Every navigation of the page arrives here; only the game address ends the login.
            if (Contains(g_strGameAddress, kGameAddressMarker)) {
                m_strGameAddress = g_strGameAddress;
                m_view.EndDialog(kDialogOk);
            }
            break;
        default:
            break;
    }
}

void COstrelLogin::OnSysClose() { Close(); }

void COstrelLogin::Close() {
    if (m_view.Ask(kExitCaption, ExitQuestion()) != kIdOk) return;
    m_view.ReleaseButtonImages(kCmdLoginClose);
    m_view.ReleaseButtonImages(kCmdLoginMinimise);
    m_pSite.reset();
    m_view.EndProcess(0);
}

LoginKeyRoute COstrelLogin::RouteKey(std::uint32_t virtualKey, bool ctrlDown) {
    if (virtualKey == kVkTab) return LoginKeyRoute::ToPage;
    if (ctrlDown &&
        (virtualKey == 'A' || virtualKey == 'C' || virtualKey == 'V' || virtualKey == 'X'))
        return LoginKeyRoute::ToPage;
    return LoginKeyRoute::Untranslated;
}

bool COstrelLogin::OnLeftButtonDown(int x, int y, bool onOwnSurface) {
    const Rect client = m_view.ClientRect();
    const bool inBand = client.Contains(x, y) && y < client.top + kLoginDragBand;
    const bool overButton = m_btnMin.rect.Contains(x, y) || m_btnClose.rect.Contains(x, y);
    if (!onOwnSurface && (!inBand || overButton)) return false;
    m_view.BeginDrag();
    return true;
}

LoginLabel COstrelLogin::VersionLabel() const {
    const Rect client = m_view.ClientRect();
    const int x = client.Width() - 60;
    const int y = client.Height() - 33;
    return LoginLabel{GetFileVersionText(RunningProgramPath()), "arial", 10, 0xCBAE5B,
                      Rect{x, y, x + 200, y + 31}};
}

}  // namespace qelmar
