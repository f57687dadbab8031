/*
 * Translates between Windows virtual-key codes and X11 key symbols, and between hotkey and X
 * modifier masks, and lists the modifier states a key grab must cover. Both key lookups scan one
 * shared table built on first use.
 */
#include "gamewindow/globalhotkeys.h"

#include <utility>

namespace qelmar {

namespace {

// Virtual-key code -> X11 key symbol, for every key of the hotkey table and the keys the window
// looks at itself.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& KeyMap() {
    // The lambda runs once, on the first call, and every later call returns the same vector.
    static const auto map = [] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> m = {
            {0x08, 0xFF08}, {0x09, 0xFF09}, {0x0D, 0xFF0D}, {0x1B, 0xFF1B},
            {0x12, 0xFFE9}, {0x11, 0xFFE3}, {0x10, 0xFFE1}, {0x20, 0x0020},
            {0x21, 0xFF55}, {0x22, 0xFF56}, {0x23, 0xFF57}, {0x24, 0xFF50},
            {0x25, 0xFF51}, {0x26, 0xFF52}, {0x27, 0xFF53}, {0x28, 0xFF54},
            {0x2D, 0xFF63}, {0x2E, 0xFFFF},
            {0x6A, 0xFFAA}, {0x6B, 0xFFAB}, {0x6D, 0xFFAD}, {0x6E, 0xFFAE}, {0x6F, 0xFFAF},
            {0xBA, 0x003B}, {0xBB, 0x003D}, {0xBC, 0x002C}, {0xBD, 0x002D}, {0xBE, 0x002E},
            {0xBF, 0x002F}, {0xC0, 0x0060}, {0xDB, 0x005B}, {0xDC, 0x005C}, {0xDD, 0x005D},
            {0xDE, 0x0027},
        };
        for (std::uint32_t i = 0; i <= 9; ++i) m.emplace_back(0x30 + i, 0x30 + i);
        for (std::uint32_t i = 0; i < 26; ++i) m.emplace_back(0x41 + i, 0x61 + i);
        for (std::uint32_t i = 0; i <= 9; ++i) m.emplace_back(0x60 + i, 0xFFB0 + i);
        for (std::uint32_t i = 0; i < 12; ++i) m.emplace_back(0x70 + i, 0xFFBE + i);
        return m;
    }();
    return map;
}

}  // namespace

// This is a linear scan in which the first pair with the code wins. A result of 0 means the code
// has no symbol.
std::uint32_t KeysymForVirtualKey(std::uint32_t virtualKey) {
    for (const auto& [vk, sym] : KeyMap())
        if (vk == virtualKey) return sym;
    return 0;
}

std::uint32_t VirtualKeyForKeysym(std::uint32_t keysym) {
    // Upper-case letters fold to lower case first. For example, 'Q' becomes 'q', which the letter
    // run maps back to 0x51.
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    for (const auto& [vk, sym] : KeyMap())
        if (sym == keysym) return vk;
    // The right-hand modifiers name the same keys.
    if (keysym == 0xFFEA) return 0x12;
    if (keysym == 0xFFE4) return 0x11;
    if (keysym == 0xFFE2) return 0x10;
    if (keysym == 0xFF8D) return 0x0D;  // keypad Enter
    return 0;
}

// Bits other than Alt, Control and Shift are dropped. For example, Control|Shift gives 4|1 = 5.
unsigned XModifiersForHotkey(std::uint32_t hotkeyModifiers) {
    unsigned x = 0;
    if (hotkeyModifiers & kModAlt) x |= kXMod1Mask;
    if (hotkeyModifiers & kModControl) x |= kXControlMask;
    if (hotkeyModifiers & kModShift) x |= kXShiftMask;
    return x;
}

// CapsLock, NumLock and any other X bits are ignored, so a press maps to the same hotkey modifiers
// whatever lock state comes with it.
std::uint32_t HotkeyModifiersForX(unsigned xState) {
    std::uint32_t m = 0;
    if (xState & kXMod1Mask) m |= kModAlt;
    if (xState & kXControlMask) m |= kModControl;
    if (xState & kXShiftMask) m |= kModShift;
    return m;
}

std::vector<unsigned> GrabStates(unsigned xModifiers, unsigned numLockMask) {
    std::vector<unsigned> states = {xModifiers, xModifiers | kXLockMask};
    // NumLock adds its own pair of states only when it has a mask that differs from CapsLock's.
    // For example, Control (4) with a NumLock mask of 0x10 gives 4, 6, 0x14 and 0x16.
    if (numLockMask != 0 && numLockMask != kXLockMask) {
        states.push_back(xModifiers | numLockMask);
        states.push_back(xModifiers | numLockMask | kXLockMask);
    }
    return states;
}

}  // namespace qelmar
