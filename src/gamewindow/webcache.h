// Cleaning the game page's browser cache on a worker thread (Linux: WebKit's data manager;
// Windows: WinINet's URL cache and the Internet cache folder).
#pragma once

#include <functional>

namespace qelmar {

// Starts the worker for the engine of `webView` and returns at once. When the worker is done
// it runs `finished` on the user-interface thread and waits until that has returned. Call it
// on the user-interface thread. On Windows `webView` is not used (every browser control of the
// user shares WinINet's one cache) and may be null.
void StartWebCacheCleaning(void* webView, std::function<void()> finished);

}  // namespace qelmar
