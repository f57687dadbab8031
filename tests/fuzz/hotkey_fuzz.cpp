// The hotkey text of a setting ("Ctrl+Shift+A", "F10").
#include <string>

#include "fuzz_support.h"
#include "gamewindow/hotkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const qelmar::HotkeyTable table;
    const std::string text = qelmar::fuzz::Bytes(data, size);
    const qelmar::ParsedHotkey parsed = qelmar::ParseHotkeyText(table, text);

    // Only the three modifiers, and a key of the table or none.
    FUZZ_CHECK((parsed.modifiers & ~(qelmar::kModAlt | qelmar::kModControl | qelmar::kModShift)) ==
               0);
    bool known = parsed.key == 0;
    for (const auto& entry : table.Entries()) known = known || entry.second == parsed.key;
    FUZZ_CHECK(known);
    return 0;
}
