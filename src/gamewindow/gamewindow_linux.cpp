#include <gtk/gtk.h>

#include <cstdio>

#include "browser/webengine_linux.h"
#include "gamewindow/gamewindow.h"
#include "login/logindialog.h"

namespace qelmar {

// The login comes first; the game window follows it with the address it hands on.
void RunGameWindow() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "qelmar: cannot open the display\n");
        return;
    }
    if (!gdk_screen_is_composited(gdk_screen_get_default())) SetWebHardwareAccelerationNever();

    LoginOutcome login = RunLoginWindow();
    if (login.gameAddress.empty()) return;
    std::printf("game address: %s\n", login.gameAddress.c_str());
    std::fflush(stdout);
}

}  // namespace qelmar
