// Runs the login window on Win32 (the view is login/loginview_win.h).
#include "login/logindialog.h"
#include "login/loginview_win.h"

namespace qelmar {

LoginOutcome RunLoginWindow() {
    LoginOutcome outcome;
    // The window, its page and the site live on after the login; the game window uses them.
    static Win32LoginView* view = nullptr;
    static COstrelLogin* login = nullptr;
    if (!view) {
        view = new Win32LoginView;
        if (!view->Handle()) return outcome;
        login = new COstrelLogin(*view);
        view->Attach(login);
        login->OnInitDialog();
    }
    outcome.result = view->RunModal();
    outcome.gameAddress = login->GetGameAddress();
    outcome.site = login->Site();
    return outcome;
}

}  // namespace qelmar
