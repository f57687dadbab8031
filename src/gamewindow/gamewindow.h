// The game window: runs the login window first, then the game until the player quits.
#pragma once

namespace qelmar {

void RunGameWindow();

}  // namespace qelmar
