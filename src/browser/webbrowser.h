// The web view wrapper: hosts the platform's browser engine inside a window of the launcher,
// places it, sends it to addresses and reports two of its events to overridable operations.
//
// Calling order of an owner: construct, set what the subclass needs, InPlaceActivate, set
// the page rectangle, Navigate, SetPosition as often as needed, delete.
//
// Windows edition: the engine is the system web browser control, created with the site
// (browsersite_win.h has what only that edition offers).
//
// Linux edition: the engine is a WebKitWebView. The host window (GetHWND) is a GtkWindow
// whose child is a GtkFixed; the view is put into that GtkFixed. Before-navigate comes from
// the view's navigation policy decisions (every navigation of the page and of its frames,
// server redirects included; a cancel ignores the decision), document-complete from the
// end of a load of the page and the load event of each frame. A page that does not load is
// replaced by the launcher's own error page (browser/errorpage.h), which keeps the failing
// address and completes as the page's document. A hidden view is parked out of sight
// beyond the window's left edge, insensitive but mapped, so that WebKit keeps drawing it and
// it shows at once when placed.
#pragma once

#include <string>

#include "base/geometry.h"

namespace qelmar {

class CWebBrowserBase {
public:
    CWebBrowserBase();
    virtual ~CWebBrowserBase();
    CWebBrowserBase(const CWebBrowserBase&) = delete;
    CWebBrowserBase& operator=(const CWebBrowserBase&) = delete;

    // Creates the engine's view inside GetHWND() at the position rectangle (the host's
    // whole client area while that is empty). True when the view is active and its events
    // are connected; a second call answers true at once.
    bool InPlaceActivate();

    // Moves the view to `rect` (host client coordinates). The all-zero rectangle hides the
    // view while it keeps loading. Before activation only the rectangle is stored.
    bool SetPosition(const Rect& rect);

    // Sends the view to `url`. False without an active view.
    bool Navigate(const std::string& url);

    // The engine: the control's IWebBrowser2 on Windows (borrowed: the site keeps it), the
    // WebKitWebView on Linux; null without one.
    void* GetWebBrowser2() const;
    // What takes the page's keys: the control's inner window of class
    // "Internet Explorer_Server" (an HWND) on Windows, the WebKitWebView on Linux; or null.
    void* FindIEServerWindow() const;

    const Rect& PositionRect() const { return m_rcPos; }
    const std::string& CurrentUrl() const { return m_strUrl; }
    bool IsInPlace() const { return m_bInPlace; }

    // Where a subclass shows the page once it has loaded; the base never reads it.
    Rect m_rcPage;

    // Entry points of the engine's events (called by the edition's engine code).
    // Returns true when the navigation is to be cancelled.
    bool DispatchBeforeNavigate2(const std::string& url);
    void DispatchDocumentComplete(const std::string& url);

protected:
    virtual NativeWindow GetHWND() { return nullptr; }
    virtual void OnDocumentComplete(const std::string& url) { (void)url; }
    virtual void OnBeforeNavigate2(const std::string& url, bool* cancel) {
        (void)url;
        (void)cancel;
    }
    // Whether the page's scripts are told that the host has no external object (rather than
    // that the host does not answer the question). Only the Windows control asks.
    virtual bool AnswersExternal() const { return false; }

private:
    friend struct EngineAccess;  // the edition's own helpers (browsersite_win.h)

    // The edition's engine calls (webbrowser_linux.cpp / webbrowser_win.cpp).
    void EngineCreate();
    bool EngineAvailable() const;
    Rect EngineHostClientRect();
    bool EngineActivate(const Rect& rect);
    bool EnginePlace(const Rect& rect);
    bool EngineNavigate(const std::string& url);
    void EngineDetach();

    Rect m_rcPos;
    bool m_bInPlace = false;
    std::string m_strUrl;
    struct Engine;
    Engine* m_engine = nullptr;
};

}  // namespace qelmar
