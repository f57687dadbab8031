#include "gamewindow/gamewindow.h"

#include <cstdio>

#include "install/texts.h"

namespace qelmar {

// The windows arrive with their own work; until then a normal start says what it is.
void RunGameWindow() {
    std::printf("%s: %s\n", LoadText(kTextDisplayName).c_str(), LoadText(kTextLoginUrl).c_str());
}

}  // namespace qelmar
