// Global hotkeys of the Windows edition on real registrations (under Wine with an X server and
// a window manager): which combinations Windows grants and refuses, a combination held by
// another program, and a press of the combination reaching onHotkey with its identifier.
//
// Started with --hold <modifiers> <key>, the program is that other program: it registers the
// combination, says so on its standard output and keeps it until its standard input ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/process.h"
#include "base/winstr.h"
#include "gamewindow/globalhotkeys.h"
#include "widgets/window_win.h"

namespace qelmar {
namespace {

// Pumps this thread's messages until `done` holds; false when it did not within 20 s (a
// bound for a broken run, not a measured time).
bool PumpUntil(const std::function<bool()>& done) {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (!done()) {
        if (GetTickCount64() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

struct Hotkeys {
    std::vector<int> fired;
    std::unique_ptr<GlobalHotkeys> keys =
        std::make_unique<GlobalHotkeys>([this](int id) { fired.push_back(id); });
};

constexpr std::uint32_t kCtrlShift = kModControl | kModShift;

// One combination, one hotkey: what Windows grants, refuses and frees again.
TEST(GlobalHotkeysWin, RegistrationsGrantedRefusedAndFreed) {
    Hotkeys first, second;
    enum Who { First, Second };
    struct Step {
        const char* what;
        std::function<bool()> act;
        bool granted;
    };
    auto reg = [&](Who who, int id, std::uint32_t mods, std::uint32_t key) {
        return [&, who, id, mods, key] {
            return (who == First ? first : second).keys->RegisterHotkey(id, mods, key);
        };
    };
    auto unreg = [&](Who who, int id) {
        return [&, who, id] {
            (who == First ? first : second).keys->UnregisterHotkey(id);
            return true;
        };
    };
    const std::vector<Step> steps = {
        {"a free combination", reg(First, 2, kCtrlShift, 'Q'), true},
        {"the same combination, another identifier", reg(First, 3, kCtrlShift, 'Q'), false},
        {"the same combination, another owner", reg(Second, 2, kCtrlShift, 'Q'), false},
        {"the same key with other modifiers", reg(Second, 2, kModControl, 'Q'), true},
        {"unregistering an identifier never registered", unreg(First, 9), true},
        {"the first owner lets it go", unreg(First, 2), true},
        {"then it is free", reg(Second, 3, kCtrlShift, 'Q'), true},
        {"an identifier moved to a new combination", reg(Second, 3, kCtrlShift, 'W'), true},
        {"frees its old one", reg(First, 4, kCtrlShift, 'Q'), true},
        {"and holds the new one", reg(First, 5, kCtrlShift, 'W'), false},
    };
    for (const Step& s : steps) EXPECT_EQ(s.act(), s.granted) << s.what;

    // An owner that goes releases everything it held.
    second.keys.reset();
    EXPECT_TRUE(first.keys->RegisterHotkey(6, kCtrlShift, 'W'));
    EXPECT_TRUE(first.keys->RegisterHotkey(7, kModControl, 'Q'));
}

// Another program holds the combination: refused until that program has ended.
TEST(GlobalHotkeysWin, ACombinationOfAnotherProgramIsRefusedUntilItEnds) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
    ASSERT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
    UniqueHandle childOut(outRead), childOutW(outWrite), childIn(inRead), childInW(inWrite);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);

    const std::uint32_t mods = kModControl | kModAlt;
    std::wstring command = L"\"" + Widen(RunningProgramPath()) + L"\" --hold " +
                           std::to_wstring(mods) + L" " + std::to_wstring(VK_F7);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &si, &pi))
        << GetLastError();
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    childOutW.reset();
    childIn.reset();

    // Its word that it holds the combination (or that it could not).
    char said[64] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(childOut.get(), said, sizeof(said) - 1, &got, nullptr));
    ASSERT_EQ(std::string(said).substr(0, 4), "held") << said;

    Hotkeys here;
    EXPECT_FALSE(here.keys->RegisterHotkey(2, mods, VK_F7));

    childInW.reset();  // the other program ends
    ASSERT_EQ(WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(here.keys->RegisterHotkey(2, mods, VK_F7));
}

// A visible window of this program, in the foreground: Wine hands keys to hotkeys only while
// one of its windows has the focus.
class FocusWindow : public Window {
public:
    bool Open() {
        if (!Window::RegisterClassOnce(L"QelmarHotkeyFocus")) return false;
        if (!Create(L"QelmarHotkeyFocus", 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, L"hotkey focus", 100,
                    100, 300, 200, nullptr))
            return false;
        SetForegroundWindow(Handle());
        return PumpUntil([this] { return GetForegroundWindow() == Handle(); });
    }
};

void Press(std::uint32_t modifiers, WORD key) {
    std::vector<WORD> keys;
    if (modifiers & kModControl) keys.push_back(VK_CONTROL);
    if (modifiers & kModAlt) keys.push_back(VK_MENU);
    if (modifiers & kModShift) keys.push_back(VK_SHIFT);
    keys.push_back(key);
    std::vector<INPUT> inputs;
    for (WORD k : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        inputs.push_back(in);
    }
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *k;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(GlobalHotkeysWin, APressReachesOnHotkeyWithItsIdentifier) {
    FocusWindow focus;
    ASSERT_TRUE(focus.Open());
    Hotkeys hk;
    ASSERT_TRUE(hk.keys->RegisterHotkey(2, kModControl | kModShift, VK_F9));
    ASSERT_TRUE(hk.keys->RegisterHotkey(3, 0, VK_F8));

    // Keys pressed as the keyboard would: through the system's input queue.
    Press(kModControl | kModShift, VK_F9);
    ASSERT_TRUE(PumpUntil([&] { return !hk.fired.empty(); }));
    Press(0, VK_F8);
    ASSERT_TRUE(PumpUntil([&] { return hk.fired.size() >= 2; }));
    EXPECT_EQ(hk.fired, (std::vector<int>{2, 3}));

    // The system's notification itself, to the hidden window: a registered identifier
    // arrives, one unregistered meanwhile does not.
    HWND hidden = FindWindowExW(HWND_MESSAGE, nullptr, L"QelmarGlobalHotkeys", nullptr);
    ASSERT_NE(hidden, nullptr);
    hk.keys->UnregisterHotkey(3);
    hk.fired.clear();
    PostMessageW(hidden, WM_HOTKEY, 3, MAKELPARAM(0, VK_F8));
    PostMessageW(hidden, WM_HOTKEY, 2, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F9));
    ASSERT_TRUE(PumpUntil([&] { return !hk.fired.empty(); }));
    EXPECT_EQ(hk.fired, std::vector<int>{2});
}

// The other program of ACombinationOfAnotherProgramIsRefusedUntilItEnds.
int HoldHotkey(std::uint32_t modifiers, std::uint32_t key) {
    GlobalHotkeys keys([](int) {});
    const bool held = keys.RegisterHotkey(1, modifiers, key);
    std::fputs(held ? "held\n" : "refused\n", stdout);
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof(line), stdin)) {
    }
    return held ? 0 : 1;
}

}  // namespace
}  // namespace qelmar

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--hold") == 0)
        return qelmar::HoldHotkey(static_cast<std::uint32_t>(std::atoi(argv[2])),
                                  static_cast<std::uint32_t>(std::atoi(argv[3])));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
