// Runs the login window modally on a normal start.
#pragma once

#include <string>

#include "login/loginwindow.h"
#include "login/webformlogin.h"

namespace qelmar {

struct LoginOutcome {
    int result = 0;                // kDialogOk after a login
    std::string gameAddress;       // the address with the game marker, else empty
    WebFormLogin* site = nullptr;  // the login page's site; it and its view live on, hidden
};

// Shows the login window and returns when the login has ended it. A confirmed close ends the
// process instead. Without a usable display it returns at once with an empty outcome.
// Linux: `whileOnPage`, when given, runs once while the player is on the login page (a
// moment after its first document has completed), with the page's web view. Windows: unused.
LoginOutcome RunLoginWindow(void (*whileOnPage)(void* pageView) = nullptr);

// RunLoginWindow over the edition's view class. The window, its page and the site are made
// on the first call and live on after the login (the game window uses them); a view without
// a window gives an empty outcome.
template <typename View>
LoginOutcome RunLoginWindowOn() {
    static View* view = nullptr;
    static COstrelLogin* login = nullptr;
    LoginOutcome outcome;
    if (!login) {
        auto* made = new View;
        if (!made->Handle()) {
            delete made;
            return outcome;
        }
        view = made;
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
