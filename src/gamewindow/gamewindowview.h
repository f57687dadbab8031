// The game window of the edition, shown once the login has produced the game address.
#pragma once

#include <string>

namespace qelmar {

// Runs the game window until the player quits. `relatedWebView` is the login page's web view
// (Linux: a WebKitWebView), which the game page shares its web process with; null for none.
void RunGameWindowView(const std::string& gameAddress, void* relatedWebView);

// Linux: builds the game window ahead, hidden, while the login still runs; RunGameWindowView
// then shows that one when it is given the same related view. Windows: does nothing.
void PrepareGameWindowView(void* relatedWebView);

}  // namespace qelmar
