/*
 * Builds the tray menu's fixed items and cuts a tooltip to the length the notification area keeps.
 */
#include "gamewindow/trayicon.h"

#include "base/text.h"

namespace qelmar {

const std::vector<TrayMenuItem>& TrayMenuItems() {
    static const std::vector<TrayMenuItem> items = {
        {kCmdTrayToggle, "隐藏/显示(F10)"},
        {kCmdTrayClean, "清理缓存"},
        {kCmdTrayExit, "退出"},
    };
    return items;
}

std::string TrayTipText(const std::string& tip) {
    std::u16string wide = Utf8ToUtf16(tip);
    if (wide.size() <= kTrayTipMaxChars) return tip;
    std::size_t cut = kTrayTipMaxChars;
    // Never split a surrogate pair.
    if (wide[cut - 1] >= 0xD800 && wide[cut - 1] < 0xDC00) --cut;
    return Utf16ToUtf8(wide.substr(0, cut));
}

}  // namespace qelmar
