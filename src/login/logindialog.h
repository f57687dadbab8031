// Runs the login window modally on a normal start.
#pragma once

#include <string>

#include "login/webformlogin.h"

namespace qelmar {

struct LoginOutcome {
    int result = 0;                // kDialogOk after a login
    std::string gameAddress;       // the address with the game marker, else empty
    WebFormLogin* site = nullptr;  // the login page's site; it and its view live on, hidden
};

// Shows the login window and returns when the login has ended it. A confirmed close ends the
// process instead. Without a usable display it returns at once with an empty outcome.
LoginOutcome RunLoginWindow();

}  // namespace qelmar
