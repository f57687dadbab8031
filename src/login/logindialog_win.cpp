// Runs the login window on Win32 (the view is login/loginview_win.h).
#include "login/logindialog.h"
#include "login/loginview_win.h"

namespace qelmar {

LoginOutcome RunLoginWindow(void (*)(void*)) { return RunLoginWindowOn<Win32LoginView>(); }

}  // namespace qelmar
