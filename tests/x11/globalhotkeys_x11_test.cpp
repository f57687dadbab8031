// Global hotkeys of the Linux edition on a real X server (run under Xvfb by ctest): which
// combinations are granted, a combination taken once only, and a press of the combination
// reaching onHotkey with its identifier.
// Google Test first: X's headers define None, which Google Test uses as a name.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

#include "base/keys.h"
#include "gamewindow/globalhotkeys.h"

namespace qelmar {
namespace {

constexpr std::uint32_t kVkF10 = 0x79;
constexpr std::uint32_t kVkF11 = 0x7A;

// Presses and releases the key of `keysym` through the X server, then runs the main loop
// until the server has sent back what it does with the press.
void Press(unsigned keysym) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    for (int i = 0; i < 50; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
}

TEST(GlobalHotkeysX11, OneCombinationOneHotkey) {
    std::vector<int> pressed;
    GlobalHotkeys keys([&](int id) { pressed.push_back(id); });
    struct Step {
        const char* what;
        bool unregister;
        int id;
        std::uint32_t modifiers, key;
        bool granted;
    };
    const Step steps[] = {
        {"F10 for the boss key", false, 2, 0, kVkF10, true},
        {"F10 again for another key is refused", false, 3, 0, kVkF10, false},
        {"Ctrl+F10 is another combination", false, 3, kModControl, kVkF10, true},
        {"F5 for refresh", false, 1, 0, kVkF5, true},
        {"a key with no symbol here", false, 4, 0, 0x6C, false},
        {"the boss key given up", true, 2, 0, 0, true},
        {"F10 is free again", false, 4, 0, kVkF10, true},
        {"moving an id frees its old combination", false, 1, 0, kVkF11, true},
        {"F5 is free again", false, 5, 0, kVkF5, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.unregister)
            keys.UnregisterHotkey(s.id);
        else
            EXPECT_EQ(keys.RegisterHotkey(s.id, s.modifiers, s.key), s.granted);
    }
    // Each held combination reports its own identifier, once.
    Press(0xFFC7);  // F10
    Press(0xFFC2);  // F5
    Press(0xFFC8);  // F11
    EXPECT_EQ(pressed, (std::vector<int>{4, 5, 1}));
}

}  // namespace
}  // namespace qelmar

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "globalhotkeys_x11_test: no X display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
