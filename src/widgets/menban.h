// The overlay mask shown over the game window while the browser cache is cleaned: a dark
// layer, a four-frame busy animation and the text "缓存清理中，请稍后……".
#pragma once

#include "gamewindow/gameframe.h"
#include "widgets/textlayout.h"

namespace qelmar {

constexpr int kMaskShadeImage = 275;
constexpr int kMaskFirstFrame = 276;  // 276, 277, 278, 279
constexpr int kMaskAlpha = 229;       // whole-window opacity where a compositor runs
constexpr int kMaskSpinnerLift = 40;  // the frame sits this far above the centre
constexpr int kMaskTextWidth = 200;
constexpr int kMaskTextHeight = 31;
constexpr int kMaskFontPixels = 14;
constexpr unsigned kMaskTextColour = 0xFFFFF5D3;  // ARGB
// The text's look: arial 14 px, pale yellow, centred, cut at a word with an ellipsis.
extern const TextStyle kMaskTextStyle;

// What the mask's behaviour needs of its window.
class MaskView {
public:
    virtual ~MaskView() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Size of an image; 0 x 0 when it failed to load.
    virtual int ImageWidth(int image) const = 0;
    virtual int ImageHeight(int image) const = 0;
    // Repaints that part of the window at once.
    virtual void RepaintRect(const Rect& clientRect) = 0;
};

class CMenbanDlg {
public:
    explicit CMenbanDlg(MaskView& view) : view_(view) {}

    void OnInitDialog();
    void OnTimer(int id);  // only timer 5000 turns the animation

    int CurrentFrame() const { return currentFrame_; }
    int FrameCounter() const { return counter_; }

    // Where the current frame is drawn, at its own size, for a client area w x h.
    Rect FrameRect(int w, int h) const;
    // The layout rectangle of the text, centred.
    static Rect TextRect(int w, int h);
    static qelmar::TextRect TextBox(int w, int h);  // the same, for the text layout

private:
    MaskView& view_;
    int currentFrame_ = 0;
    int counter_ = 0;
};

}  // namespace qelmar

#include <memory>

namespace qelmar {

// The edition's mask window over `owner` (GtkWindow* / HWND), created hidden.
std::unique_ptr<MaskWindow> CreateMaskWindow(void* owner);

}  // namespace qelmar
