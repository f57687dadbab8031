// The Windows edition's window layer on real windows (under Wine with an X server and a
// window manager): object and window lifetimes, the modal loop of the skinned message box,
// the colour conversion and the skin's text layout.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/messagebox.h"
#include "widgets/skin_win.h"
#include "widgets/window_win.h"

namespace qelmar {
namespace {

const wchar_t kProbeClass[] = L"QelmarLayerProbe";

// Every message the object saw, and whether one arrived after its final message.
struct Journal {
    std::vector<UINT> messages;
    bool finalSeen = false;
    bool messageAfterFinal = false;
    bool destroyed = false;
};

class ProbeWindow : public Window {
public:
    explicit ProbeWindow(Journal& journal) : journal_(journal) {}
    ~ProbeWindow() override { journal_.destroyed = true; }
    std::function<void(ProbeWindow*, UINT)> onMessage;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (journal_.finalSeen) journal_.messageAfterFinal = true;
        journal_.messages.push_back(message);
        if (onMessage) {
            auto handler = onMessage;  // the handler may delete this object
            Journal& journal = journal_;
            handler(this, message);
            if (journal.destroyed) return 0;
        }
        return Default(message, wParam, lParam);
    }
    void OnFinalMessage() override { journal_.finalSeen = true; }

private:
    Journal& journal_;
};

HWND MakeProbe(ProbeWindow& window) {
    EXPECT_TRUE(Window::RegisterClassOnce(kProbeClass));
    EXPECT_TRUE(
        window.Create(kProbeClass, 0, WS_OVERLAPPEDWINDOW, L"probe", 10, 10, 200, 100, nullptr))
        << GetLastError();
    return window.Handle();
}

bool Seen(const Journal& journal, UINT message) {
    for (UINT m : journal.messages)
        if (m == message) return true;
    return false;
}

TEST(WindowLayer, BindingLastsFromCreationToTheFinalMessage) {
    Journal journal;
    ProbeWindow window(journal);
    HWND hwnd = MakeProbe(window);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(journal.messages.empty());
    EXPECT_EQ(journal.messages.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)), &window);
}

// Whichever goes first, no message reaches the object after the window's final message
// or after the object is gone, and nothing crashes.
TEST(WindowLayer, LifetimesEndInAnyOrder) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<ProbeWindow>&, HWND)> end;
        bool objectSeesDestroy;  // the object was still bound when the window went
    };
    const std::vector<Case> cases = {
        {"object deleted first", [](std::unique_ptr<ProbeWindow>& w, HWND) { w.reset(); }, false},
        {"window destroyed first",
         [](std::unique_ptr<ProbeWindow>& w, HWND h) {
             DestroyWindow(h);
             EXPECT_EQ(w->Handle(), nullptr);
             SendMessageW(h, WM_USER, 0, 0);  // a stale handle reaches nothing
             w.reset();
         },
         true},
        {"object deleted inside its own message",
         [](std::unique_ptr<ProbeWindow>& w, HWND h) {
             w->onMessage = [](ProbeWindow* self, UINT message) {
                 if (message == WM_CLOSE) delete self;
             };
             w.release();  // the window's message deletes it
             SendMessageW(h, WM_CLOSE, 0, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        auto window = std::make_unique<ProbeWindow>(journal);
        HWND hwnd = MakeProbe(*window);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        c.end(window, hwnd);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_TRUE(journal.destroyed);
        EXPECT_FALSE(journal.messageAfterFinal);
        EXPECT_EQ(Seen(journal, WM_DESTROY), c.objectSeesDestroy);
        EXPECT_EQ(journal.finalSeen, c.objectSeesDestroy);
    }
}

TEST(WindowLayer, ColoursKeepTheirChannels) {
    // Pure green reads the same with red and blue swapped: asymmetric colours show a swap.
    const struct {
        std::uint32_t rgb;
        BYTE r, g, b;
    } cases[] = {{0x123456, 0x12, 0x34, 0x56},
                 {0xCBAE5B, 203, 174, 91},
                 {0x00FF00, 0, 255, 0},
                 {0xFF0001, 255, 0, 1}};
    for (const auto& c : cases) {
        const COLORREF colour = ColourRef(c.rgb);
        EXPECT_EQ(GetRValue(colour), c.r) << std::hex << c.rgb;
        EXPECT_EQ(GetGValue(colour), c.g) << std::hex << c.rgb;
        EXPECT_EQ(GetBValue(colour), c.b) << std::hex << c.rgb;
    }
}

// ---- the modal loop, through the skinned message box

struct BoxRun {
    std::function<void(HWND box)> act;
    bool ownerDisabledDuring = false;
    RECT boxRect{};
    bool found = false;
};
BoxRun* g_run = nullptr;

void CALLBACK ActOnBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowW(L"QelmarMessageBox", nullptr);
    if (!box || !IsWindowVisible(box) || !g_run) return;
    KillTimer(nullptr, timer);
    g_run->found = true;
    GetWindowRect(box, &g_run->boxRect);
    HWND owner = GetWindow(box, GW_OWNER);
    g_run->ownerDisabledDuring = owner && !IsWindowEnabled(owner);
    g_run->act(box);
}

void Click(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    ASSERT_NE(button, nullptr) << id;
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

TEST(WindowLayer, ModalLoopAnswers) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        int answer;
        int quitCode;  // -1: no WM_QUIT may be left in the queue
    };
    const std::vector<Case> cases = {
        {"Return", [](HWND b) { PostMessageW(b, WM_KEYDOWN, VK_RETURN, 0); }, kIdOk, -1},
        {"Escape", [](HWND b) { PostMessageW(b, WM_KEYDOWN, VK_ESCAPE, 0); }, kIdCancel, -1},
        {"WM_CLOSE", [](HWND b) { PostMessageW(b, WM_CLOSE, 0, 0); }, kIdCancel, -1},
        {"OK button", [](HWND b) { Click(b, kIdOk); }, kIdOk, -1},
        {"Cancel button", [](HWND b) { Click(b, kIdCancel); }, kIdCancel, -1},
        {"close cross", [](HWND b) { Click(b, kIdMessageBoxClose); }, kIdCancel, -1},
        {"WM_QUIT", [](HWND) { PostQuitMessage(7); }, kIdCancel, 7},
    };
    ASSERT_TRUE(Window::RegisterClassOnce(kProbeClass));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        ProbeWindow owner(journal);
        ASSERT_TRUE(owner.Create(kProbeClass, 0, WS_OVERLAPPEDWINDOW, L"owner", 100, 100, 600, 400,
                                 nullptr));
        ShowWindow(owner.Handle(), SW_SHOW);
        BoxRun run;
        run.act = c.act;
        g_run = &run;
        SetTimer(nullptr, 0, 50, &ActOnBox);
        CCustomMessageBox box(owner.Handle());
        box.SetText("关闭提示", "是否退出？");
        EXPECT_EQ(box.DoModal(), c.answer);
        g_run = nullptr;
        EXPECT_TRUE(run.found);
        EXPECT_TRUE(run.ownerDisabledDuring);
        EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
        EXPECT_EQ(FindWindowW(L"QelmarMessageBox", nullptr), nullptr);  // the box is gone
        // 256 x 110, centred over its owner.
        EXPECT_EQ(run.boxRect.right - run.boxRect.left, kMessageBoxWidth);
        EXPECT_EQ(run.boxRect.bottom - run.boxRect.top, kMessageBoxHeight);
        RECT ownerRect;
        GetWindowRect(owner.Handle(), &ownerRect);
        EXPECT_NEAR((run.boxRect.left + run.boxRect.right) / 2,
                    (ownerRect.left + ownerRect.right) / 2, 1);
        EXPECT_NEAR((run.boxRect.top + run.boxRect.bottom) / 2,
                    (ownerRect.top + ownerRect.bottom) / 2, 1);
        MSG msg;
        const bool quit = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        EXPECT_EQ(quit, c.quitCode >= 0);
        if (quit) {
            EXPECT_EQ(static_cast<int>(msg.wParam), c.quitCode);
        }
    }
}

TEST(WindowLayer, SkinTextBreaksAndTrimsAsTheLayoutSays) {
    const MessageBoxLayout layout = LayOutMessageBox();
    // Long texts are cut to the lines that fit, the last one ending with the ellipsis.
    const std::string longText =
        "您是否退出当前服务器，重新选择新服务器？您是否退出当前服务器，重新选择新服务器？"
        "您是否退出当前服务器，重新选择新服务器？";
    const auto lines = LayOutSkinText(longText, layout.message, kMessageBoxTextStyle);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), 2u);
    const std::string& last = lines.back().text;
    ASSERT_GE(last.size(), 3u);
    EXPECT_EQ(last.substr(last.size() - 3), kEllipsis);
    for (const TextLine& line : lines) {
        EXPECT_GT(line.width, 0);
        EXPECT_LE(line.width, layout.message.width + 0.5);
        EXPECT_GE(line.x, layout.message.x - 0.5);
    }
    // A short caption is one line centred on the box's middle.
    const auto caption = LayOutSkinText("选服", layout.caption, kMessageBoxCaptionStyle);
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_NEAR(caption[0].x + caption[0].width / 2, 128, 1);
}

}  // namespace
}  // namespace qelmar
