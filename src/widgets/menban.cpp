/*
 * Runs the cache-cleaning mask's animation and layout apart from any windowing system.
 * OnInitDialog resets the frame. Each kTimerMaskFrame tick picks the next frame and asks the view
 * to repaint it. The rect helpers centre the frame and the text in a client area.
 */
#include "widgets/menban.h"

namespace qelmar {

namespace {

// Halves rounding down, not toward zero: 5 gives 2 and -5 gives -3, where v / 2 would give -2.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

void CMenbanDlg::OnInitDialog() {
    currentFrame_ = kMaskFirstFrame;
    counter_ = 1;
}

void CMenbanDlg::OnTimer(int id) {
    if (id != kTimerMaskFrame) return;
    // Counter 1 to 4 picks frames 276 to 279. After 279 the counter is 5, so the next tick shows
    // 276 again with the counter back at 1.
    if (counter_ >= 1 && counter_ <= 4) {
        currentFrame_ = kMaskFirstFrame + counter_ - 1;
    } else {
        currentFrame_ = kMaskFirstFrame;
        counter_ = 1;
    }
    view_.RepaintRect(FrameRect(view_.ClientWidth(), view_.ClientHeight()));
    ++counter_;
}

Rect CMenbanDlg::FrameRect(int w, int h) const {
    const int fw = view_.ImageWidth(currentFrame_);
    const int fh = view_.ImageHeight(currentFrame_);
    // For a 400 x 300 client and a 32 x 32 frame, this gives left 184 and top 134 - 40 = 94.
    return RectAt(FloorHalf(w - fw), FloorHalf(h - fh) - kMaskSpinnerLift, fw, fh);
}

const TextStyle kMaskTextStyle{kMaskFontPixels, false, kMaskTextColour, TextAlign::kCentre,
                               TextTrimming::kEllipsisWord};

qelmar::TextRect CMenbanDlg::TextBox(int w, int h) {
    const Rect t = TextRect(w, h);
    // Qualified because inside the class TextRect names the static method, not the type.
    return qelmar::TextRect{double(t.left), double(t.top), double(t.Width()), double(t.Height())};
}

// Uses plain division, which truncates toward zero: a 199-pixel-wide client gives left 0, not -1.
Rect CMenbanDlg::TextRect(int w, int h) {
    return RectAt((w - kMaskTextWidth) / 2, (h - kMaskTextHeight) / 2, kMaskTextWidth,
                  kMaskTextHeight);
}

}  // namespace qelmar
