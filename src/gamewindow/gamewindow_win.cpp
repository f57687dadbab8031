#include <cstdio>

#include "gamewindow/gamewindow.h"
#include "login/logindialog.h"

namespace qelmar {

// The login comes first; the game window follows it with the address it hands on. Until
// the Windows game window exists, the launcher ends after the login, naming the address.
void RunGameWindow() {
    LoginOutcome login = RunLoginWindow();
    if (!login.gameAddress.empty()) {
        std::fprintf(stdout, "qelmar: game address %s\n", login.gameAddress.c_str());
        std::fflush(stdout);
    }
}

}  // namespace qelmar
