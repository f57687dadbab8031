/*
 * Checks the hotkey name table, the parser that turns "Mod+Mod+Key" text into modifier bits and a
 * key code, and the registration that reads the settings file and drives a HotkeyTarget. The cases
 * fix the modifier bits as Alt 1, Ctrl 2 and Shift 4, so "Alt+Ctrl+Shift+F1" yields 7.
 * RecordingWindow stands in for the window and turns each call into a line of text, so a whole
 * registration can be compared as one ordered list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "gamewindow/hotkeys.h"
#include "install/paths.h"
#include "test_support.h"

namespace qelmar {
namespace {

TEST(Hotkeys, TableHas88NamesWithDistinctCodes) {
    HotkeyTable table;
    EXPECT_EQ(table.Entries().size(), 88u);
    std::set<std::uint32_t> codes;
    std::set<std::string> names;
    for (const auto& [name, code] : table.Entries()) {
        codes.insert(code);
        names.insert(name);
        EXPECT_EQ(table.Lookup(name), code) << name;
    }
    EXPECT_EQ(codes.size(), 88u);
    EXPECT_EQ(names.size(), 88u);
    EXPECT_EQ(codes.count(0x6C), 0u);  // the keypad separator has no name
    // Lookup is exact: lower case, a leading blank, an empty name, "F13" and "Win" all give 0, the
    // same value as no key.
    const struct {
        const char* name;
        std::uint32_t code;
    } samples[] = {{"Alt", 0x12}, {"Ctrl", 0x11}, {"Shift", 0x10}, {"Space", 0x20},
                   {"PageUp", 0x21}, {"Down", 0x28}, {"Delete", 0x2E}, {"0", 0x30}, {"9", 0x39},
                   {"A", 0x41}, {"Z", 0x5A}, {"Num0", 0x60}, {"Num9", 0x69}, {"Num*", 0x6A},
                   {"Num+", 0x6B}, {"Num-", 0x6D}, {"NumDel", 0x6E}, {"Num/", 0x6F},
                   {"F1", 0x70}, {"F12", 0x7B}, {";", 0xBA}, {"+", 0xBB}, {",", 0xBC},
                   {"-", 0xBD}, {".", 0xBE}, {"/", 0xBF}, {"`", 0xC0}, {"[", 0xDB},
                   {"\\", 0xDC}, {"]", 0xDD}, {"'", 0xDE},
                   {"a", 0}, {"f1", 0}, {"F13", 0}, {" A", 0}, {"", 0}, {"Win", 0}};
    for (const auto& s : samples) EXPECT_EQ(table.Lookup(s.name), s.code) << s.name;
}

TEST(Hotkeys, ParseHotkeyText) {
    HotkeyTable table;
    // Text is split at each '+', so "Num+" and "Ctrl++" leave an empty last part and no key.
    // Unknown modifier words such as "ctrl" or "Win" are dropped, a repeated modifier counts once,
    // and blanks around '+' spoil both sides.
    const struct {
        const char* text;
        std::uint32_t modifiers, key;
    } cases[] = {
        {"Ctrl+Shift+A", 6, 0x41}, {"Shift+Ctrl+A", 6, 0x41}, {"Alt+Ctrl+Shift+F1", 7, 0x70},
        {"F10", 0, 0x79},          {"F11", 0, 0x7A},          {"Alt", 0, 0x12},
        {"ctrl+A", 0, 0x41},       {"Ctrl+a", 2, 0},          {"Ctrl+Win+X", 2, 0x58},
        {"Ctrl+", 2, 0},           {"Num+", 0, 0},            {"Ctrl++", 2, 0},
        {"Ctrl+Ctrl+B", 2, 0x42},  {"+A", 0, 0x41},           {"", 0, 0},
        {"Ctrl + A", 0, 0},        {"0", 0, 0x30},            {"Shift+\\", 4, 0xDC},
    };
    for (const auto& c : cases) {
        ParsedHotkey p = ParseHotkeyText(table, c.text);
        EXPECT_EQ(p.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(p.key, c.key) << c.text;
    }
}

// Reports every registration as a success, so a failed call cannot cut the recorded sequence
// short.
class RecordingWindow : public HotkeyTarget {
public:
    std::vector<std::string> calls;
    bool RegisterHotkey(int id, std::uint32_t modifiers, std::uint32_t key) override {
        calls.push_back(Format("register %d %u 0x%02X", id, modifiers, key));
        return true;
    }
    void UnregisterHotkey(int id) override { calls.push_back(Format("unregister %d", id)); }
};

// Ids 2 and 3 take the screentoggle and fullscreen settings; each is unregistered and then
// registered again, and id 1 is registered last with F5 (0x74) and no modifiers.
TEST(Hotkeys, RegistrationReadsTheSettings) {
    const struct {
        std::optional<std::string> file;
        std::vector<std::string> calls;
    } cases[] = {
        {"[Setting]\r\nscreentoggle=F10\r\nfullscreen=F11\r\n",
         {"unregister 2", "register 2 0 0x79", "unregister 3", "register 3 0 0x7A",
          "register 1 0 0x74"}},
        {"[Setting]\r\nscreentoggle=Ctrl+Shift+B\r\nfullscreen=Alt+Z\r\n",
         {"unregister 2", "register 2 6 0x42", "unregister 3", "register 3 1 0x5A",
          "register 1 0 0x74"}},
        // Missing settings fall back to the shipped keys, never to the bare 0 key.
        {std::nullopt,
         {"unregister 2", "register 2 0 0x79", "unregister 3", "register 3 0 0x7A",
          "register 1 0 0x74"}},
        {"[Setting]\r\nfullscreen=F8\r\n",
         {"unregister 2", "register 2 0 0x79", "unregister 3", "register 3 0 0x77",
          "register 1 0 0x74"}},
        // An explicit value is used as written, even an unknown key name.
        {"[Setting]\r\nscreentoggle=0\r\nfullscreen=Ctrl+Nothing\r\n",
         {"unregister 2", "register 2 0 0x30", "unregister 3", "register 3 2 0x00",
          "register 1 0 0x74"}},
        // Empty values register nothing; F5 is always registered.
        {"[Setting]\r\nscreentoggle=\r\nfullscreen=\r\n", {"register 1 0 0x74"}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh data folder and writes the settings only when given, so
        // earlier cases leave nothing behind.
        test::ResetDataFolder(true);
        if (c.file) test::WriteBytes(SettingsFilePath(), *c.file);
        RecordingWindow window;
        RegisterWindowHotkeys(window);
        // A failing case is reported with the settings text that produced it.
        EXPECT_EQ(window.calls, c.calls) << c.file.value_or("<no file>");
    }
}

}  // namespace
}  // namespace qelmar
