#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "widgets/menban.h"

namespace qelmar {
namespace {

class FakeMask : public MaskView {
public:
    int w = 1000, h = 700;
    std::map<int, std::pair<int, int>> sizes = {
        {276, {32, 32}}, {277, {32, 32}}, {278, {32, 32}}, {279, {32, 32}}};
    std::vector<Rect> repainted;
    int ClientWidth() const override { return w; }
    int ClientHeight() const override { return h; }
    int ImageWidth(int image) const override {
        auto it = sizes.find(image);
        return it == sizes.end() ? 0 : it->second.first;
    }
    int ImageHeight(int image) const override {
        auto it = sizes.find(image);
        return it == sizes.end() ? 0 : it->second.second;
    }
    void RepaintRect(const Rect& r) override { repainted.push_back(r); }
};

TEST(Mask, FramesTurnOnTimer5000AndKeepTheirPlaceAcrossShowings) {
    FakeMask view;
    CMenbanDlg mask(view);
    mask.OnInitDialog();
    EXPECT_EQ(mask.CurrentFrame(), 276);
    std::vector<int> shown;
    for (int tick = 0; tick < 10; ++tick) {
        mask.OnTimer(kTimerMaskFrame);
        shown.push_back(mask.CurrentFrame());
    }
    // 276 stays for the first tick, then one frame per tick.
    EXPECT_EQ(shown, (std::vector<int>{276, 277, 278, 279, 276, 277, 278, 279, 276, 277}));
    // Hiding the mask stops the timer, not the counter: the next showing goes on from 278.
    mask.OnTimer(kTimerMaskFrame);
    EXPECT_EQ(mask.CurrentFrame(), 278);
    // Each tick repaints the spinner only.
    ASSERT_EQ(view.repainted.size(), 11u);
    for (const Rect& r : view.repainted) EXPECT_EQ(r, RectAt(484, 294, 32, 32));

    // Other timers change nothing.
    mask.OnTimer(102);
    mask.OnTimer(0);
    EXPECT_EQ(mask.CurrentFrame(), 278);
    EXPECT_EQ(view.repainted.size(), 11u);
}

TEST(Mask, SpinnerFortyPixelsAboveTheCentreTextCentred) {
    const struct {
        int w, h, fw, fh;
        Rect frame, text;
    } cases[] = {
        {1000, 700, 32, 32, RectAt(484, 294, 32, 32), RectAt(400, 334, 200, 31)},
        {1920, 1040, 40, 30, RectAt(940, 465, 40, 30), RectAt(860, 504, 200, 31)},
        {1001, 701, 32, 33, RectAt(484, 294, 32, 33), RectAt(400, 335, 200, 31)},
        // Smaller than the frame: halves rounded down for the frame, toward zero for the text.
        {31, 20, 32, 32, RectAt(-1, -46, 32, 32), RectAt(-84, -5, 200, 31)},
    };
    for (const auto& c : cases) {
        FakeMask view;
        view.w = c.w;
        view.h = c.h;
        view.sizes[276] = {c.fw, c.fh};
        CMenbanDlg mask(view);
        mask.OnInitDialog();
        EXPECT_EQ(mask.FrameRect(c.w, c.h), c.frame) << c.w << "x" << c.h;
        EXPECT_EQ(CMenbanDlg::TextRect(c.w, c.h), c.text) << c.w << "x" << c.h;
    }
}

TEST(Mask, AFrameThatFailedToLoadHasNoArea) {
    FakeMask view;
    view.sizes.erase(277);
    CMenbanDlg mask(view);
    mask.OnInitDialog();
    mask.OnTimer(kTimerMaskFrame);
    mask.OnTimer(kTimerMaskFrame);
    EXPECT_EQ(mask.CurrentFrame(), 277);
    EXPECT_EQ(view.repainted.back().Width(), 0);
}

}  // namespace
}  // namespace qelmar
