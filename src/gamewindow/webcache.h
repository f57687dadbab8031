// Cleaning the game page's browser cache on a worker thread (Linux: WebKit's data manager).
#pragma once

#include <functional>

namespace qelmar {

// Starts the worker for the engine of `webView` and returns at once. When the worker is done
// it runs `finished` on the user-interface thread and waits until that has returned.
void StartWebCacheCleaning(void* webView, std::function<void()> finished);

}  // namespace qelmar
