// The game page view: the web view below the game window's title strip. It keeps right
// clicks from the page, opens new-window requests in the system's browser and writes every
// click on a link of the top-level document to the debug channel. A game page that does not
// load shows the launcher's own error page (Linux), whose button loads the address again.
// On Linux the view comes into sight once its first page has committed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gamewindow/gameframe.h"

namespace qelmar {

// The debug line of a click on a link whose target is `href`.
std::string LinkClickLine(const std::string& href);

// Whether a page's request for a new window at `uri` is handed to the system's web browser:
// web addresses only (http, https), so that a page cannot have the desktop open local files
// or start the programs registered for other schemes.
bool OpensInSystemBrowser(const std::string& uri);

// Longest link target a page may report (longer ones are cut).
constexpr std::size_t kLinkClickMaxChars = 4096;

class CMyHtmlView {
public:
    CMyHtmlView();
    ~CMyHtmlView();
    CMyHtmlView(const CMyHtmlView&) = delete;
    CMyHtmlView& operator=(const CMyHtmlView&) = delete;

    // Creates the view in `container` (Linux: a GtkLayout of the game window; Windows: the
    // game window's HWND) at `rect`. `relatedView` (Linux: the login page's WebKitWebView, or
    // null) shares its web process; Windows ignores it. False when the view cannot be made
    // (Windows: no browser control), after which the other operations do nothing.
    bool Create(void* container, const Rect& rect, void* relatedView);
    // Linux: starts loading `url` at once (making the view first if Create has not), ahead
    // of the window's own Navigate to it, which then goes on with this load; `onCommitted`
    // runs once the page has committed or the load has ended. False when nothing was
    // started (no address). Windows: does nothing and returns false.
    bool LoadAhead(const std::string& url, void* relatedView, std::function<void()> onCommitted);
    void Navigate(const std::string& url);
    void Refresh();
    void SetRect(const Rect& rect);
    void Focus();
    // Linux: the WebKitWebView. Windows: the view's own window (an HWND, the child of the
    // game window that holds the browser control); null while there is none.
    void* Widget() const;

    struct Impl;

private:
    friend struct HtmlViewAccess;  // the edition's own helpers (myhtmlview_win.h)
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelmar
