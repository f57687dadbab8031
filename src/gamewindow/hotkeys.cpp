/*
 * Maps key names to virtual-key codes, parses hotkey text such as "Ctrl+Shift+A" against that
 * table, and registers the game window's hotkeys from the settings through a HotkeyTarget.
 */
#include "gamewindow/hotkeys.h"

#include "base/text.h"
#include "install/settings.h"

namespace qelmar {

HotkeyTable::HotkeyTable() {
    auto add = [this](const std::string& name, std::uint32_t code) {
        entries_.emplace_back(name, code);
    };
    add("Alt", 0x12);
    add("Ctrl", 0x11);
    add("Shift", 0x10);
    add("Space", 0x20);
    add("PageUp", 0x21);
    add("PageDown", 0x22);
    add("End", 0x23);
    add("Home", 0x24);
    add("Left", 0x25);
    add("Up", 0x26);
    add("Right", 0x27);
    add("Down", 0x28);
    add("Insert", 0x2D);
    add("Delete", 0x2E);
    for (int i = 0; i <= 9; ++i) add(std::string(1, static_cast<char>('0' + i)), 0x30 + i);
    for (int i = 0; i < 26; ++i) add(std::string(1, static_cast<char>('A' + i)), 0x41 + i);
    for (int i = 0; i <= 9; ++i) add(Format("Num%d", i), 0x60 + i);
    add("Num*", 0x6A);
    add("Num+", 0x6B);
    add("Num-", 0x6D);
    add("NumDel", 0x6E);
    add("Num/", 0x6F);
    // F1 gets 0x70, because the code is 0x6F plus the key's number.
    for (int i = 1; i <= 12; ++i) add(Format("F%d", i), 0x6F + i);
    add(";", 0xBA);
    add("+", 0xBB);
    add(",", 0xBC);
    add("-", 0xBD);
    add(".", 0xBE);
    add("/", 0xBF);
    add("`", 0xC0);
    add("[", 0xDB);
    add("\\", 0xDC);
    add("]", 0xDD);
    add("'", 0xDE);
}

std::uint32_t HotkeyTable::Lookup(const std::string& name) const {
    for (const auto& [n, code] : entries_)
        if (n == name) return code;
    return 0;
}

// Every token before the last '+' is read as a modifier, and names other than Alt, Ctrl and Shift
// are skipped. The rest is looked up as the key. For example, "Ctrl+Shift+A" gives
// kModControl|kModShift with key 0x41, and an unknown key name gives 0.
ParsedHotkey ParseHotkeyText(const HotkeyTable& table, std::string text) {
    ParsedHotkey result;
    size_t plus;
    while (!text.empty() && (plus = text.find('+')) != std::string::npos) {
        std::string token = text.substr(0, plus);
        text = text.substr(plus + 1);
        if (token == "Alt")
            result.modifiers |= kModAlt;
        else if (token == "Ctrl")
            result.modifiers |= kModControl;
        else if (token == "Shift")
            result.modifiers |= kModShift;
    }
    result.key = table.Lookup(text);
    return result;
}

void RegisterWindowHotkeys(HotkeyTarget& window) {
    HotkeyTable table;
    const struct {
        int id;
        const char* key;
        const char* shipped;
    } configurable[] = {{HOTKEY_BOSS, "screentoggle", "F10"}, {HOTKEY_FULLSCREEN, "fullscreen", "F11"}};
    for (const auto& hk : configurable) {
        std::string value = ReadSetting("Setting", hk.key, hk.shipped);
        // An empty value leaves this identifier out entirely.
        if (value.empty()) continue;
        // The old binding is cleared even when the new text fails to parse or register.
        window.UnregisterHotkey(hk.id);
        ParsedHotkey parsed = ParseHotkeyText(table, value);
        window.RegisterHotkey(hk.id, parsed.modifiers, parsed.key);
    }
    // F5, with no modifiers, is always registered and is not read from the settings.
    window.RegisterHotkey(HOTKEY_REFRESH, 0, kVkF5);
}

}  // namespace qelmar
