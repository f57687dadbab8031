// The login page's site: watches the page's navigations for the game address, runs the
// self-update once when the page has first loaded, and shows the page once it has loaded.
#pragma once

#include <string>

#include "browser/webbrowser.h"

namespace qelmar {

// The address of the most recent navigation of the login page (empty at start).
extern std::string g_strGameAddress;

// What a successful login sends the page to; the address that carries it is the game.
extern const char kGameAddressMarker[];  // "play_gamecode"

// Sent to the owner after every navigation of the page.
constexpr int kCmdLoginNavigated = 10001;

// The window that hosts the page and takes its commands.
class LoginSiteOwner {
public:
    virtual ~LoginSiteOwner() = default;
    virtual NativeWindow OwnerWindow() = 0;
    // Handles the command before it returns.
    virtual void SendCommand(int id) = 0;
};

class WebFormLogin : public CWebBrowserBase {
public:
    using UpdateRunner = void (*)();
    // `runUpdate` is the self-update (RunUpdate unless a test gives its own).
    explicit WebFormLogin(UpdateRunner runUpdate = nullptr);

    void SetOwner(LoginSiteOwner* owner) { m_pOwner = owner; }
    bool UpdateStarted() const { return m_bUpdateStarted != 0; }

protected:
    NativeWindow GetHWND() override;
    void OnDocumentComplete(const std::string& url) override;
    void OnBeforeNavigate2(const std::string& url, bool* cancel) override;
    // The login page's scripts ask for the host's external object: they get "none".
    bool AnswersExternal() const override { return true; }

private:
    LoginSiteOwner* m_pOwner = nullptr;
    int m_bUpdateStarted = 0;
    UpdateRunner m_runUpdate;
};

}  // namespace qelmar
