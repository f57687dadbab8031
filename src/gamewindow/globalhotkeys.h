// System-wide hotkeys of the game window. Linux: passive key grabs on the X root window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gamewindow/hotkeys.h"

namespace qelmar {

// Registers hotkeys with the system; a press of a registered combination, whichever program
// has the focus, calls `onHotkey` with its identifier on the user-interface thread. A refused
// combination (owned by another program, or no such key here) is simply not registered.
class GlobalHotkeys : public HotkeyTarget {
public:
    explicit GlobalHotkeys(std::function<void(int id)> onHotkey);
    ~GlobalHotkeys() override;  // releases every registration
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

    bool RegisterHotkey(int id, std::uint32_t modifiers, std::uint32_t key) override;
    void UnregisterHotkey(int id) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// X11 key symbols of Windows virtual-key codes (0 for a code without one). Letters map to
// their lower-case symbols, the keypad names to the keypad symbols, the OEM keys to the
// symbols of a US keyboard.
std::uint32_t KeysymForVirtualKey(std::uint32_t virtualKey);
// The reverse, for keys pressed inside the window (upper- and lower-case letters alike).
std::uint32_t VirtualKeyForKeysym(std::uint32_t keysym);

// X11 modifier masks.
constexpr unsigned kXShiftMask = 1u << 0;
constexpr unsigned kXLockMask = 1u << 1;
constexpr unsigned kXControlMask = 1u << 2;
constexpr unsigned kXMod1Mask = 1u << 3;  // Alt

unsigned XModifiersForHotkey(std::uint32_t hotkeyModifiers);
std::uint32_t HotkeyModifiersForX(unsigned xState);
// Every state that must be grabbed so that CapsLock and NumLock do not matter.
std::vector<unsigned> GrabStates(unsigned xModifiers, unsigned numLockMask);

}  // namespace qelmar
