// The notification-area icon of the game window and its three-item menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamewindow/gameframe.h"

namespace qelmar {

struct TrayMenuItem {
    int command;
    const char* text;
};
// "隐藏/显示(F10)", "清理缓存", "退出", in this order.
const std::vector<TrayMenuItem>& TrayMenuItems();

constexpr std::size_t kTrayTipMaxChars = 127;
// The tip as the notification area keeps it: at most 127 UTF-16 units, cut at a character.
std::string TrayTipText(const std::string& tip);

class CTrayIcon {
public:
    using Notify = std::function<void(TrayMouse event, int cursorX, int cursorY)>;
    CTrayIcon();
    ~CTrayIcon();  // removes the icon
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon (icon resource 273) with `tip`; mouse events on it go to `notify`. The
    // icon counts as added whatever the system made of it.
    void AddTrayIcon(const std::string& tip, void* window, Notify notify);
    void RemoveTrayIcon();  // nothing when it is not there
    bool IsAdded() const { return added_; }

    // Opens the menu at (x, y) on the screen; the chosen command goes to `onCommand`.
    static void ShowMenu(void* window, int x, int y, std::function<void(int command)> onCommand);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool added_ = false;
};

}  // namespace qelmar
