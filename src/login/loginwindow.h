// The login window: a frameless 660 x 399 window shaped by its background picture, with a
// minimise and a close button, the launcher's version, and the game site's login page in
// the middle. A navigation of the page to the game address ends it with that address; a
// confirmed close ends the process.
//
// COstrelLogin is the window's behaviour; it drives its window through LoginView, which
// each edition implements (login/loginview_linux.cpp) and tests replace with a recorder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/keys.h"
#include "browser/webbrowser.h"
#include "login/webformlogin.h"

namespace qelmar {

constexpr int kLoginBackgroundBitmap = 129;
constexpr int kLoginWidth = 660;
constexpr int kLoginHeight = 399;
constexpr int kLoginAlpha = 250;
constexpr std::uint32_t kColourKeyGreen = 0x00FF00;  // 0xRRGGBB: see-through, click-through

constexpr int kCmdLoginMinimise = 1018;
constexpr int kCmdLoginClose = 1029;

constexpr int kDialogOk = 1;  // the dialog's result after a login

// Top band of the window that drags it, except over the two buttons.
constexpr int kLoginDragBand = 40;

struct LoginButton {
    int id;
    Rect rect;  // client coordinates
    int normalImage, hoverImage, pressedImage;
};

// A line of text drawn on the window: font, pixel size, colour 0xRRGGBB (opaque), left
// aligned in its layout rectangle, cut with an ellipsis, clipped by the window.
struct LoginLabel {
    std::string text;
    std::string font;
    int pixelSize;
    std::uint32_t colour;
    Rect layout;
};

class LoginView {
public:
    virtual ~LoginView() = default;
    virtual NativeWindow Handle() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Pixels of the key colour become see-through and let clicks through; everything else
    // is drawn at alpha/255 where the screen can blend windows.
    virtual void SetColourKeyAndAlpha(std::uint32_t key, int alpha) = 0;
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetBackgroundBitmap(int id) = 0;
    virtual Rect ClientRect() = 0;
    // Places the image button (created on first use) and raises it above the page.
    virtual void PlaceButton(const LoginButton& button) = 0;
    virtual void ReleaseButtonImages(int id) = 0;
    virtual void Minimise() = 0;
    // The skinned yes/no question; kIdOk or kIdCancel.
    virtual int Ask(const std::string& caption, const std::string& text) = 0;
    virtual void BeginDrag() = 0;
    virtual void EndDialog(int result) = 0;
    virtual void EndProcess(int exitCode) = 0;
};

// Work the window does that is not its own drawing.
struct LoginServices {
    void (*installLauncher)() = nullptr;             // InstallLauncher unless given
    WebFormLogin::UpdateRunner runUpdate = nullptr;  // RunUpdate unless given
};

// What happens to a key pressed in the window.
enum class LoginKeyRoute {
    ToPage,        // Tab and Ctrl+A/C/V/X: handed to the page so its fields act on them
    Untranslated,  // everything else: reaches the page as it is, never the window's own keys
};

class COstrelLogin : public LoginSiteOwner {
public:
    explicit COstrelLogin(LoginView& view, LoginServices services = LoginServices{});
    ~COstrelLogin() override;

    // Builds the window in its fixed order; the page loads hidden.
    bool OnInitDialog();
    void OnCommand(int id);
    // The window manager's close (Alt+F4, the taskbar): the same question as the button.
    void OnSysClose();
    static LoginKeyRoute RouteKey(std::uint32_t virtualKey, bool ctrlDown);
    // A left press at a client point; `onOwnSurface` when it hit the window itself (not the
    // page or a button). True when the window starts dragging.
    bool OnLeftButtonDown(int x, int y, bool onOwnSurface);
    // The version of the running launcher in the lower right corner.
    LoginLabel VersionLabel() const;

    // The game address after a login, else empty.
    std::string GetGameAddress() const { return m_strGameAddress; }
    WebFormLogin* Site() { return m_pSite.get(); }
    const LoginButton& MinimiseButton() const { return m_btnMin; }
    const LoginButton& CloseButton() const { return m_btnClose; }

    NativeWindow OwnerWindow() override { return m_view.Handle(); }
    void SendCommand(int id) override { OnCommand(id); }

private:
    void Close();

    LoginView& m_view;
    LoginServices m_services;
    std::unique_ptr<WebFormLogin> m_pSite;
    std::string m_strGameAddress;
    LoginButton m_btnMin{};
    LoginButton m_btnClose{};
};

}  // namespace qelmar
