#include "gamewindow/gamewindow.h"
#include "gamewindow/gamewindowview.h"
#include "login/logindialog.h"

namespace qelmar {

// The login comes first; the game window follows it with the address it hands on. Without
// an address its page stays blank.
void RunGameWindow() {
    LoginOutcome login = RunLoginWindow();
    RunGameWindowView(login.gameAddress, nullptr);
}

}  // namespace qelmar
