// The Windows edition's login window is not built yet.
#include "login/logindialog.h"

namespace qelmar {

LoginOutcome RunLoginWindow() { return LoginOutcome{}; }

}  // namespace qelmar
