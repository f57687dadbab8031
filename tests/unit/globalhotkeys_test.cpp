#include <gtest/gtest.h>

#include <set>

#include "gamewindow/globalhotkeys.h"

namespace qelmar {
namespace {

TEST(HotkeyKeys, EveryKeyNameHasItsOwnKeySymbol) {
    HotkeyTable table;
    std::set<std::uint32_t> symbols;
    for (const auto& [name, vk] : table.Entries()) {
        std::uint32_t sym = KeysymForVirtualKey(vk);
        EXPECT_NE(sym, 0u) << name;
        symbols.insert(sym);
        EXPECT_EQ(VirtualKeyForKeysym(sym), vk) << name;
    }
    EXPECT_EQ(symbols.size(), table.Entries().size());
    const struct {
        std::uint32_t vk, sym;
    } samples[] = {
        {0x79, 0xFFC7},  // F10
        {0x7A, 0xFFC8},  // F11
        {0x74, 0xFFC2},  // F5
        {0x41, 0x61},    // A -> a
        {0x30, 0x30},    // 0
        {0x60, 0xFFB0},  // Num0 -> KP_0
        {0x6E, 0xFFAE},  // NumDel -> KP_Decimal
        {0xBB, 0x3D},    // the =/+ key
        {0x21, 0xFF55},  // PageUp -> Prior
        {0x2E, 0xFFFF},  // Delete
        {0x0D, 0xFF0D},  // Return
        {0x1B, 0xFF1B},  // Escape
        {0x6C, 0},       // the keypad separator has no key here
        {0, 0},
    };
    for (const auto& s : samples) EXPECT_EQ(KeysymForVirtualKey(s.vk), s.sym) << s.vk;
    EXPECT_EQ(VirtualKeyForKeysym('Q'), 0x51u);  // upper-case symbols name the same key
    EXPECT_EQ(VirtualKeyForKeysym(0xFFE4), 0x11u);  // Control_R
    EXPECT_EQ(VirtualKeyForKeysym(0x1234), 0u);
}

TEST(HotkeyKeys, ModifiersAndLockVariants) {
    EXPECT_EQ(XModifiersForHotkey(0), 0u);
    EXPECT_EQ(XModifiersForHotkey(kModControl | kModShift), kXControlMask | kXShiftMask);
    EXPECT_EQ(XModifiersForHotkey(kModAlt), kXMod1Mask);
    EXPECT_EQ(HotkeyModifiersForX(kXControlMask | kXLockMask | (1u << 4)), kModControl);
    EXPECT_EQ(HotkeyModifiersForX(kXMod1Mask | kXShiftMask), kModAlt | kModShift);

    const unsigned num = 1u << 4;  // Mod2, the usual NumLock
    EXPECT_EQ(GrabStates(kXControlMask, num),
              (std::vector<unsigned>{kXControlMask, kXControlMask | kXLockMask,
                                     kXControlMask | num, kXControlMask | num | kXLockMask}));
    // Without a NumLock modifier only CapsLock doubles the grabs.
    EXPECT_EQ(GrabStates(0, 0), (std::vector<unsigned>{0, kXLockMask}));
}

}  // namespace
}  // namespace qelmar
