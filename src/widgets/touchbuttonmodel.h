// The image button's behaviour without a window: its three faces, made once from the
// owner's pixels behind the button, and which face shows as the pointer rests, moves,
// presses and leaves. The window (GTK or Win32) implements TouchButtonHost and forwards
// its pointer events and timers here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "widgets/image.h"

namespace qelmar {

// A 5 x 5 colour matrix applied to a pixel's straight colour as the row vector
// (r, g, b, a, 1) on the 0..1 scale; the results are clamped to 0..1.
struct ColourMatrix {
    float m[5][5];
};

// The hover face's brightening: red, green and blue times 1.05 plus 0.05, alpha kept.
constexpr ColourMatrix kHoverMatrix = {{{1.05f, 0, 0, 0, 0},
                                        {0, 1.05f, 0, 0, 0},
                                        {0, 0, 1.05f, 0, 0},
                                        {0, 0, 0, 1, 0},
                                        {0.05f, 0.05f, 0.05f, 0, 1}}};

// One straight 0xAARRGGBB pixel through the matrix.
std::uint32_t ApplyColourMatrix(const ColourMatrix& matrix, std::uint32_t argb);

// The background with `image` drawn over it at (0, 0) at the image's own size, cut at
// the background's edges; `matrix` (when given) recolours the image first. A null or
// empty image leaves the background as it is.
Bitmap ComposeFace(const Bitmap& background, const RgbaImage* image,
                   const ColourMatrix* matrix = nullptr);

enum class ButtonFace { kNormal, kHover, kPressed };
enum class ButtonTimer { kHover, kToolTipShow, kToolTipHide };

constexpr int kHoverRestMs = 1;         // rest before the hover face shows
constexpr int kToolTipDelayMs = 2000;   // rest before the tool tip shows
constexpr int kToolTipShownMs = 20000;  // how long a shown tool tip stays

// What the model asks of its window.
class TouchButtonHost {
public:
    virtual ~TouchButtonHost() = default;
    virtual void Repaint() = 0;  // the face to show has changed
    // One-shot timer; starting a running timer starts it afresh.
    virtual void StartTimer(ButtonTimer timer, int milliseconds) = 0;
    virtual void StopTimer(ButtonTimer timer) = 0;
    virtual void ShowToolTip(const std::string& text) = 0;  // also replaces a shown text
    virtual void HideToolTip() = 0;
    // The button was clicked. Called last in an event: the owner may run a modal loop
    // or delete the button from here.
    virtual void Clicked() = 0;
};

class TouchButtonModel {
public:
    explicit TouchButtonModel(TouchButtonHost& host) : host_(host) {}

    // The three images (null: the image failed to load and draws nothing). Only the
    // images present when the faces are made are ever shown.
    void SetImages(std::shared_ptr<const RgbaImage> normal, std::shared_ptr<const RgbaImage> hover,
                   std::shared_ptr<const RgbaImage> pressed);
    // The three PNG resources, loaded in the order hover, normal, pressed; true when the
    // hover image loaded.
    bool LoadImages(int normalId, int hoverId, int pressedId);
    // Drops the images and the tool tip; faces already made stay.
    void ReleaseImages();
    bool HasImages() const { return hasImages_; }

    // Empty text is ignored. `activate` false keeps the tip from showing until the
    // pointer next comes to rest on the button.
    void SetToolTipText(const std::string& text, bool activate);
    const std::string& ToolTipText() const { return toolTipText_; }

    // Faces are made once, from the owner's painted pixels behind the button, the first
    // time the button is about to paint with its images set. On a screen of `scale` device
    // pixels per pixel the background is in device pixels and each image pixel covers a
    // scale x scale block of it.
    bool NeedsFaces() const { return !prepared_ && hasImages_; }
    void PrepareFaces(const Bitmap& background, int scale = 1);
    // The screen's scale changed: the faces are made again at the next paint when the
    // images are still there (else the faces made stay).
    void RemakeFaces() { prepared_ = prepared_ && !hasImages_; }
    bool Prepared() const { return prepared_; }
    const Bitmap& Face(ButtonFace face) const;

    // The face to paint now; null until the faces are made.
    const Bitmap* CurrentFace() const { return prepared_ ? &Face(CurrentLook()) : nullptr; }
    ButtonFace CurrentLook() const;

    // Pointer events: where the pointer is (over the button or not) at every motion,
    // entry and leave; left button press (a double-click's second press included) and
    // release; a press ended by something else than a release (a grab taken away).
    void PointerAt(bool inside);
    void Press();
    void Release();
    void CancelPress();
    void TimerFired(ButtonTimer timer);

    bool Hovering() const { return hover_; }
    bool Held() const { return held_; }
    bool ToolTipShown() const { return toolTipShown_; }

private:
    // Runs `change`, then asks for a repaint when the visible face changed.
    template <typename F>
    void Changing(F change);
    bool ToolTipUsable() const { return !toolTipText_.empty() && toolTipActive_; }
    void HideToolTip();

    TouchButtonHost& host_;
    bool hasImages_ = false;
    std::shared_ptr<const RgbaImage> normalImage_, hoverImage_, pressedImage_;
    bool prepared_ = false;
    Bitmap faces_[3];

    bool inside_ = false;
    bool tracking_ = false;  // hover is being waited for, or has come, for this stay
    bool hover_ = false;
    bool held_ = false;

    std::string toolTipText_;
    bool toolTipActive_ = false;
    bool toolTipShown_ = false;
    bool toolTipDone_ = false;  // shown and timed out during this stay
};

}  // namespace qelmar
