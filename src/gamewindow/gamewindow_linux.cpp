#include <gtk/gtk.h>

#include "browser/webengine_linux.h"
#include "gamewindow/gamewindow.h"
#include "gamewindow/gamewindowview.h"
#include "login/logindialog.h"
#include "widgets/gtkutil_linux.h"

namespace qelmar {

// The login comes first; the game window follows it with the address it hands on.
void RunGameWindow() {
    if (!StartGtkOnX11()) return;
    if (!gdk_screen_is_composited(gdk_screen_get_default())) SetWebHardwareAccelerationNever();

    // The game window opens whatever the login ended with; without an address its page
    // stays blank. Its page shares the login page's web process. It is built while the
    // player fills in the login form, so that the game page later meets an idle launcher.
    LoginOutcome login = RunLoginWindow(&PrepareGameWindowView);
    RunGameWindowView(login.gameAddress, login.site ? login.site->GetWebBrowser2() : nullptr);
}

}  // namespace qelmar
