// Hotkey text ("Ctrl+Shift+A", "F10") and the game window's three global hotkeys.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"

namespace qelmar {

enum HotkeyId { HOTKEY_REFRESH = 1, HOTKEY_BOSS = 2, HOTKEY_FULLSCREEN = 3 };

// The 88 key names and their Windows virtual-key codes. Lookup is exact and case-sensitive.
class HotkeyTable {
public:
    HotkeyTable();
    std::uint32_t Lookup(const std::string& name) const;  // 0 when the name is unknown
    const std::vector<std::pair<std::string, std::uint32_t>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::uint32_t>> entries_;
};

struct ParsedHotkey {
    std::uint32_t modifiers = 0;
    std::uint32_t key = 0;
};

ParsedHotkey ParseHotkeyText(const HotkeyTable& table, std::string text);

// What RegisterWindowHotkeys needs of the window: the OS registration of one hotkey.
class HotkeyTarget {
public:
    virtual ~HotkeyTarget() = default;
    virtual bool RegisterHotkey(int id, std::uint32_t modifiers, std::uint32_t key) = 0;
    virtual void UnregisterHotkey(int id) = 0;
};

// Reads [Setting] screentoggle and fullscreen and registers the boss key (2), the
// full-screen key (3) and F5 (1). A missing setting falls back to the shipped key (F10,
// F11); an empty value registers nothing for that identifier.
void RegisterWindowHotkeys(HotkeyTarget& window);

}  // namespace qelmar
