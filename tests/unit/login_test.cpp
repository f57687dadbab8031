// The login window's behaviour and its page site, driven through a recording window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "install/texts.h"
#include "login/colourkey.h"
#include "login/loginwindow.h"
#include "login/webformlogin.h"
#include "widgets/messagebox.h"

namespace qelmar {
namespace {

std::string Str(const Rect& r) { return Format("(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom); }

// What the site and the window were asked to do, in order, shared by the fakes below.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& line) {
    if (g_log) g_log->push_back(line);
}

int g_updates = 0;
Rect g_positionDuringUpdate;
WebFormLogin* g_updatingSite = nullptr;
void RecordUpdate() {
    ++g_updates;
    if (g_updatingSite) g_positionDuringUpdate = g_updatingSite->PositionRect();
    Log("update");
}
COstrelLogin* g_installing = nullptr;
// The install step runs once the page's site exists, after the page has been asked for
// (the engine fetches it meanwhile).
void RecordInstall() {
    WebFormLogin* site = g_installing ? g_installing->Site() : nullptr;
    Log(std::string("install") + (site ? " (site" : " (no site") +
        (site && site->CurrentUrl().empty() ? ", not navigated)" : ", navigated)"));
}

class RecordingView : public LoginView {
public:
    std::vector<std::string> calls;
    int answer = kIdCancel;
    COstrelLogin* model = nullptr;
    Rect client{0, 0, 0, 0};

    RecordingView() { g_log = &calls; }
    ~RecordingView() override { g_log = nullptr; }

    NativeWindow Handle() override { return nullptr; }
    void SetTitle(const std::string& title) override { calls.push_back("title " + title); }
    void SetColourKeyAndAlpha(std::uint32_t key, int alpha) override {
        calls.push_back(Format("layered key=%06X alpha=%d", static_cast<unsigned>(key), alpha));
    }
    void SetClientSize(int w, int h) override {
        client = Rect{0, 0, w, h};
        calls.push_back(Format("size %dx%d", w, h));
    }
    void SetBackgroundBitmap(int id) override { calls.push_back(Format("background %d", id)); }
    Rect ClientRect() override { return client; }
    void PlaceButton(const LoginButton& b) override {
        calls.push_back(Format("button %d at %s images %d,%d,%d", b.id, Str(b.rect).c_str(),
                               b.normalImage, b.hoverImage, b.pressedImage));
    }
    void ReleaseButtonImages(int id) override { calls.push_back(Format("release %d", id)); }
    void Minimise() override { calls.push_back("minimise"); }
    int Ask(const std::string& caption, const std::string& text) override {
        // The site is still there while the question is open.
        calls.push_back("ask " + caption + " | " + text +
                        (model && model->Site() ? " (site alive)" : " (no site)"));
        return answer;
    }
    void BeginDrag() override { calls.push_back("drag"); }
    void EndDialog(int result) override { calls.push_back(Format("end dialog %d", result)); }
    void EndProcess(int code) override {
        calls.push_back(Format("end process %d", code) +
                        (model && model->Site() ? " (site alive)" : " (site deleted)"));
    }
};

struct LoginFixture : ::testing::Test {
    RecordingView view;
    COstrelLogin login{view, LoginServices{&RecordInstall, &RecordUpdate}};

    void SetUp() override {
        view.model = &login;
        g_strGameAddress.clear();
        g_updates = 0;
        g_installing = &login;
        ASSERT_TRUE(login.OnInitDialog());
        g_installing = nullptr;
        g_updatingSite = login.Site();
    }
    void TearDown() override { g_updatingSite = nullptr; }

    // A navigation of the page as the engine reports it; true when it was cancelled.
    bool Navigation(const std::string& url) {
        view.calls.clear();
        return login.Site()->DispatchBeforeNavigate2(url);
    }
};

TEST_F(LoginFixture, InitialisationBuildsTheWindowInOrder) {
    const std::vector<std::string> expected = {
        "title " + LoadText(kTextDisplayName),
        "layered key=00FF00 alpha=250",
        "size 660x399",
        "background 129",
        "button 1018 at (607,2,627,22) images 310,311,312",
        "button 1029 at (630,0,655,25) images 307,308,309",
        "install (site, navigated)",
    };
    EXPECT_EQ(view.calls, expected);
    WebFormLogin* site = login.Site();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Str(site->m_rcPage), "(0,21,660,381)");
    EXPECT_EQ(site->CurrentUrl(), LoadText(kTextLoginUrl));
    EXPECT_TRUE(Contains(site->CurrentUrl(), "/client/gamecode/somu/skin/as/"));
    // Loading hidden: the page gets its place only when a document has completed.
    EXPECT_EQ(Str(site->PositionRect()), "(0,0,0,0)");
    EXPECT_FALSE(site->UpdateStarted());
    EXPECT_EQ(g_updates, 0);
    EXPECT_EQ(login.GetGameAddress(), "");
}

TEST_F(LoginFixture, OnlyANavigationWithTheMarkerEndsTheLogin) {
    const struct {
        const char* url;
        bool cancelled;  // and the login ends with it
    } cases[] = {
        {"http://127.0.0.1:8480/client/gamecode/somu/skin/as/", false},
        {"http://127.0.0.1:8480/news/?from=PLAY_GAMECODE", false},  // the marker is case-sensitive
        {"http://127.0.0.1:8480/Play_Gamecode/somu/", false},
        {"http://127.0.0.1:8480/play_gamecod/somu/", false},
        {"about:blank", false},
        {"", false},
        {"http://127.0.0.1:8480/play_gamecode/somu/?server=1", true},
        {"http://127.0.0.1:8480/login?next=/play_gamecode/", true},   // in the query
        {"http://127.0.0.1:8480/frames/a.html#play_gamecode", true},  // in the fragment
        {"http://game.example/x/play_gamecodes", true},               // a plain substring
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        RecordingView fresh;
        COstrelLogin one(fresh, LoginServices{&RecordInstall, &RecordUpdate});
        ASSERT_TRUE(one.OnInitDialog());
        fresh.calls.clear();
        EXPECT_EQ(one.Site()->DispatchBeforeNavigate2(c.url), c.cancelled);
        // Every navigation, with or without the marker, is the latest address.
        EXPECT_EQ(g_strGameAddress, c.url);
        if (c.cancelled) {
            EXPECT_EQ(fresh.calls, std::vector<std::string>{"end dialog 1"});
            EXPECT_EQ(one.GetGameAddress(), c.url);
        } else {
            EXPECT_TRUE(fresh.calls.empty());
            EXPECT_EQ(one.GetGameAddress(), "");
        }
    }
}

TEST_F(LoginFixture, ALaterNavigationReplacesTheAddressButNotTheGame) {
    EXPECT_FALSE(Navigation("http://site/client/gamecode/somu/skin/as/"));
    EXPECT_TRUE(Navigation("http://site/play_gamecode/somu/?server=2"));
    EXPECT_EQ(login.GetGameAddress(), "http://site/play_gamecode/somu/?server=2");
    // A frame that navigates afterwards: the process-wide address follows it; the game
    // address that ended the login stays.
    EXPECT_FALSE(Navigation("http://site/frames/b.html"));
    EXPECT_EQ(g_strGameAddress, "http://site/frames/b.html");
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(login.GetGameAddress(), "http://site/play_gamecode/somu/?server=2");
}

TEST(WebFormLogin, WithoutAnOwnerItCancelsButTellsNoOne) {
    g_strGameAddress = "http://site/earlier";
    WebFormLogin site(&RecordUpdate);
    EXPECT_TRUE(site.DispatchBeforeNavigate2("http://site/play_gamecode/"));
    EXPECT_FALSE(site.DispatchBeforeNavigate2("http://site/other"));
    EXPECT_EQ(g_strGameAddress, "http://site/earlier");
}

TEST_F(LoginFixture, TheUpdateRunsOnceAndThePageShowsAfterIt) {
    WebFormLogin* site = login.Site();
    view.calls.clear();
    site->DispatchDocumentComplete("http://site/frames/a.html");  // a frame completes first
    EXPECT_EQ(g_updates, 1);
    // The update ran while the page was still hidden; afterwards the page has its place.
    EXPECT_EQ(Str(g_positionDuringUpdate), "(0,0,0,0)");
    EXPECT_EQ(Str(site->PositionRect()), "(0,21,660,381)");
    EXPECT_TRUE(site->UpdateStarted());
    for (const char* url : {"http://site/frames/b.html", "http://site/frames/", "http://site/"})
        site->DispatchDocumentComplete(url);
    EXPECT_EQ(g_updates, 1);
    EXPECT_EQ(Str(site->PositionRect()), "(0,21,660,381)");
    EXPECT_EQ(view.calls, std::vector<std::string>{"update"});
    // A page hidden again by its owner comes back with the next completed document.
    site->SetPosition(Rect{});
    site->DispatchDocumentComplete("http://site/");
    EXPECT_EQ(Str(site->PositionRect()), "(0,21,660,381)");
}

TEST_F(LoginFixture, CloseAsksAndOnlyOkEndsTheProcess) {
    const std::string question = "ask 关闭提示 | 是否退出" + LoadText(kTextDisplayName) + "？";
    EXPECT_EQ(ExitQuestion(), "是否退出Qelmar极速登录器？");

    // Cancel (or the box's cross): nothing changes, for the button and the system close.
    view.answer = kIdCancel;
    view.calls.clear();
    login.OnCommand(kCmdLoginClose);
    login.OnSysClose();
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{question + " (site alive)", question + " (site alive)"}));
    EXPECT_NE(login.Site(), nullptr);

    view.answer = kIdOk;
    view.calls.clear();
    login.OnSysClose();
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{question + " (site alive)", "release 1029", "release 1018",
                                        "end process 0 (site deleted)"}));
}

TEST_F(LoginFixture, CommandsOfTheButtons) {
    const struct {
        int id;
        std::vector<std::string> calls;
    } cases[] = {
        {kCmdLoginMinimise, {"minimise"}},
        {kCmdLoginNavigated, {}},  // no address with the marker yet
        {1, {}},
        {2, {}},  // Escape's cancel command never closes the window
        {0, {}},
    };
    for (const auto& c : cases) {
        view.calls.clear();
        login.OnCommand(c.id);
        EXPECT_EQ(view.calls, c.calls) << c.id;
    }
}

TEST(LoginKeys, OnlyTabAndTheEditingShortcutsAreHandedToThePage) {
    const struct {
        int vk;
        bool ctrl;
        LoginKeyRoute route;
    } cases[] = {
        {kVkTab, false, LoginKeyRoute::ToPage},
        {kVkTab, true, LoginKeyRoute::ToPage},
        {'A', true, LoginKeyRoute::ToPage},
        {'C', true, LoginKeyRoute::ToPage},
        {'V', true, LoginKeyRoute::ToPage},
        {'X', true, LoginKeyRoute::ToPage},
        {'A', false, LoginKeyRoute::Untranslated},
        {'Z', true, LoginKeyRoute::Untranslated},
        {'B', true, LoginKeyRoute::Untranslated},
        {kVkReturn, false, LoginKeyRoute::Untranslated},
        {kVkEscape, false, LoginKeyRoute::Untranslated},
        {kVkReturn, true, LoginKeyRoute::Untranslated},
        {0x25, false, LoginKeyRoute::Untranslated},  // arrow left
    };
    for (const auto& c : cases)
        EXPECT_EQ(COstrelLogin::RouteKey(c.vk, c.ctrl), c.route) << c.vk << " ctrl=" << c.ctrl;
}

TEST_F(LoginFixture, PressesInTheTopBandDragExceptOverTheButtons) {
    const struct {
        int x, y;
        bool onOwnSurface;
        bool drags;
    } cases[] = {
        {100, 5, true, true},    // the see-through strip is never hit, but its band drags
        {100, 30, false, true},  // over the page's top 19 pixels
        {0, 39, false, true},
        {659, 0, false, true},
        {100, 40, false, false},  // below the band: a press in the page
        {300, 200, false, false},
        {610, 5, false, false},  // minimise button
        {626, 21, false, false},
        {640, 10, false, false},  // close button
        {654, 24, false, false},
        {628, 10, false, true},  // between the buttons
        {656, 10, false, true},  // right of the close button
        {-1, 10, false, false},  // outside the window
        {660, 10, false, false},
        {300, 390, true, true},  // the window's own surface drags anywhere
        {5, 200, true, true},
    };
    for (const auto& c : cases) {
        view.calls.clear();
        EXPECT_EQ(login.OnLeftButtonDown(c.x, c.y, c.onOwnSurface), c.drags) << c.x << "," << c.y;
        EXPECT_EQ(view.calls.size(), c.drags ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST_F(LoginFixture, VersionSitsInTheLowerRightCorner) {
    const LoginLabel label = login.VersionLabel();
    EXPECT_EQ(label.font, "arial");
    EXPECT_EQ(label.pixelSize, 10);
    EXPECT_EQ(label.colour, 0xCBAE5Bu);  // 203, 174, 91
    EXPECT_EQ(Str(label.layout), "(600,366,800,397)");
    EXPECT_FALSE(label.text.empty());
}

TEST(WebBrowserBase, WithoutAViewOnlyTheRectangleAndAddressAreKept) {
    WebFormLogin site(&RecordUpdate);  // no owner, so no host window
    EXPECT_FALSE(site.InPlaceActivate());
    EXPECT_FALSE(site.IsInPlace());
    EXPECT_TRUE(site.SetPosition(Rect{1, 2, 3, 4}));
    EXPECT_EQ(Str(site.PositionRect()), "(1,2,3,4)");
    EXPECT_FALSE(site.Navigate("http://site/page"));
    EXPECT_EQ(site.CurrentUrl(), "http://site/page");
    EXPECT_EQ(site.GetWebBrowser2(), nullptr);
    EXPECT_EQ(site.FindIEServerWindow(), nullptr);
}

// ------------------------------------------------------------------ the see-through area

std::vector<std::uint8_t> Picture(const std::vector<std::string>& rows, int bytesPerPixel,
                                  int padding) {
    // '.' key green, '#' gold, 'r' a red that differs from the key in one channel only.
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        for (char c : row) {
            std::uint8_t px[4] = {0, 255, 0, 255};
            if (c == '#') px[0] = 200, px[1] = 170, px[2] = 90;
            if (c == 'r') px[2] = 1;
            out.insert(out.end(), px, px + bytesPerPixel);
        }
        out.insert(out.end(), static_cast<size_t>(padding), 0xAB);
    }
    return out;
}

std::vector<std::string> Covered(const std::vector<Rect>& rects, int w, int h) {
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                char& cell = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                cell = cell == '.' ? '#' : '2';  // '2' marks a pixel covered twice
            }
    return rows;
}

TEST(ColourKey, TheOpaqueAreaIsExactlyTheNonKeyPixels) {
    const std::vector<std::string> rows = {
        "....####",  // an ornament at the top right
        "...#####",
        "########",  // artwork, full width
        "########", "########",
        "..#..r#.",  // text on the bottom strip; 'r' is off the key by one
        "........",
    };
    for (int bpp : {3, 4}) {
        for (int padding : {0, 3}) {
            const auto pixels = Picture(rows, bpp, padding);
            const int stride = 8 * bpp + padding;
            const auto rects = OpaqueArea(pixels.data(), 8, 7, stride, bpp, 0x00FF00);
            std::vector<std::string> expected = rows;
            for (auto& r : expected)
                for (char& c : r) c = c == '.' ? '.' : '#';
            EXPECT_EQ(Covered(rects, 8, 7), expected) << bpp << " " << padding;
            // The repeated artwork rows make one rectangle, not three.
            EXPECT_EQ(rects.size(), 1u + 1u + 1u + 2u) << bpp << " " << padding;
        }
    }
}

TEST(ColourKey, UnusablePicturesGiveNoArea) {
    const auto pixels = Picture({"##", "##"}, 3, 0);
    EXPECT_TRUE(OpaqueArea(nullptr, 2, 2, 6, 3, 0x00FF00).empty());
    EXPECT_TRUE(OpaqueArea(pixels.data(), 0, 2, 6, 3, 0x00FF00).empty());
    EXPECT_TRUE(OpaqueArea(pixels.data(), 2, 2, 5, 3, 0x00FF00).empty());  // stride too short
    EXPECT_TRUE(OpaqueArea(pixels.data(), 2, 2, 4, 2, 0x00FF00).empty());  // no RGB
    EXPECT_EQ(OpaqueArea(pixels.data(), 2, 2, 6, 3, 0x00FF00).size(), 1u);
}

}  // namespace
}  // namespace qelmar
