// Linux edition: the game page's view, made ahead of the game window.
#pragma once

namespace qelmar {

// Makes the game page's web view (related to `relatedView`, the login page's WebKitWebView)
// and sets its page up in the web process while nothing else is going on, so that the game
// window's page is asked for without that wait. The next CMyHtmlView::Create with the same
// related view takes it; another one drops it. Once only.
void PrepareGamePageView(void* relatedView);

}  // namespace qelmar
