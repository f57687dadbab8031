/*
 * Gives the image button its behaviour without a window. Pixel helpers blend each PNG image over
 * the owner's background into three faces, and the model's state decides which face shows and when
 * the tip appears. Pointer events and timer ticks come from the host. Each state change goes
 * through Changing, which asks the host to repaint only when the visible face differs. Hover waits
 * for the kHover timer, the tip waits for kToolTipShow after hover, kToolTipHide ends a shown tip,
 * and leaving the button resets all of it for the next stay.
 */
#include "widgets/touchbuttonmodel.h"

#include <algorithm>
#include <utility>

namespace qelmar {

namespace {

// The byte at bit offset shift: 24 is alpha, 16 red, 8 green and 0 blue.
std::uint32_t Channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xff; }

// Clamps to 0..1 and rounds to the nearest of 0..255, so 0.5 gives 128.
std::uint32_t ToByte(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

}  // namespace

std::uint32_t ApplyColourMatrix(const ColourMatrix& matrix, std::uint32_t argb) {
    // A row vector in the matrix's order r, g, b, a, 1, while the pixel stores alpha in its top
    // byte.
    const float in[5] = {Channel(argb, 16) / 255.0f, Channel(argb, 8) / 255.0f,
                         Channel(argb, 0) / 255.0f, Channel(argb, 24) / 255.0f, 1.0f};
    float out[4] = {0, 0, 0, 0};
    // out[c] is the dot product of the row vector and column c. With the hover matrix, red 200
    // becomes 0.784 * 1.05 + 0.05 = 0.874, written back as 223.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 5; ++row) out[column] += in[row] * matrix.m[row][column];
    return ToByte(out[3]) << 24 | ToByte(out[0]) << 16 | ToByte(out[1]) << 8 | ToByte(out[2]);
}

Bitmap ComposeFace(const Bitmap& background, const RgbaImage* image, const ColourMatrix* matrix) {
    // The background is copied, so the caller's bitmap is untouched. Clipping to the smaller size
    // cuts a larger image, and a smaller one leaves the rest as background.
    Bitmap face = background;
    if (!image || image->Empty()) return face;
    const int w = std::min(face.width, image->width);
    const int h = std::min(face.height, image->height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t source = image->At(x, y);
            if (matrix) source = ApplyColourMatrix(*matrix, source);
            const std::uint32_t a = Channel(source, 24);
            // Fully transparent pixels leave the background unchanged.
            if (a == 0) continue;
            std::uint32_t& target = face.At(x, y);
            // Source over: colour = source * a + target * (1 - a), the target being
            // premultiplied already; one rounding per channel.
            std::uint32_t result = (a * 255 + Channel(target, 24) * (255 - a) + 127) / 255 << 24;
            for (int shift : {16, 8, 0})
                result |=
                    (Channel(source, shift) * a + Channel(target, shift) * (255 - a) + 127) / 255
                    << shift;
            target = result;
        }
    }
    return face;
}

bool TouchButtonModel::LoadImages(int normalId, int hoverId, int pressedId) {
    auto hover = LoadPngImage(hoverId);
    auto normal = LoadPngImage(normalId);
    auto pressed = LoadPngImage(pressedId);
    // Success depends only on the hover image. The others may be null, and all three are set
    // either way.
    const bool loaded = hover && !hover->Empty();
    SetImages(std::move(normal), std::move(hover), std::move(pressed));
    return loaded;
}

void TouchButtonModel::SetImages(std::shared_ptr<const RgbaImage> normal,
                                 std::shared_ptr<const RgbaImage> hover,
                                 std::shared_ptr<const RgbaImage> pressed) {
    normalImage_ = std::move(normal);
    hoverImage_ = std::move(hover);
    pressedImage_ = std::move(pressed);
    // Set even when every image is null, in which case the faces are made from the background
    // alone. prepared_ is not cleared here, so images set after the faces are made are not shown.
    hasImages_ = true;
}

void TouchButtonModel::ReleaseImages() {
    normalImage_.reset();
    hoverImage_.reset();
    pressedImage_.reset();
    hasImages_ = false;
    // Faces already made stay prepared, so the button keeps painting them.
    host_.StopTimer(ButtonTimer::kToolTipShow);
    HideToolTip();
}

void TouchButtonModel::SetToolTipText(const std::string& text, bool activate) {
    if (text.empty()) return;
    toolTipText_ = text;
    toolTipActive_ = activate;
    // While the tip is up, new text replaces it at once, or hides it when activate is false.
    // Otherwise the text only takes effect at the next show.
    if (!toolTipShown_) return;
    if (activate)
        host_.ShowToolTip(text);
    else
        HideToolTip();
}

void TouchButtonModel::PrepareFaces(const Bitmap& background, int scale) {
    if (!NeedsFaces()) return;
    auto compose = [&](const std::shared_ptr<const RgbaImage>& image, const ColourMatrix* matrix) {
        // At scale 1, or with a null image, the image is composed directly. Otherwise it is first
        // enlarged so each image pixel covers scale x scale device pixels.
        if (scale < 2 || !image) return ComposeFace(background, image.get(), matrix);
        const RgbaImage scaled = ScaledUp(*image, scale);
        return ComposeFace(background, &scaled, matrix);
    };
    faces_[static_cast<int>(ButtonFace::kNormal)] = compose(normalImage_, nullptr);
    faces_[static_cast<int>(ButtonFace::kPressed)] = compose(pressedImage_, nullptr);
    // Only the hover face is recoloured, brightened by kHoverMatrix.
    faces_[static_cast<int>(ButtonFace::kHover)] = compose(hoverImage_, &kHoverMatrix);
    prepared_ = true;
}

const Bitmap& TouchButtonModel::Face(ButtonFace face) const {
    return faces_[static_cast<int>(face)];
}

ButtonFace TouchButtonModel::CurrentLook() const {
    // Pressed shows only while the button is held and the pointer is inside. Held with the pointer
    // outside falls back to hover or normal.
    if (held_ && inside_) return ButtonFace::kPressed;
    if (hover_) return ButtonFace::kHover;
    return ButtonFace::kNormal;
}

template <typename F>
void TouchButtonModel::Changing(F change) {
    const ButtonFace before = CurrentLook();
    change();
    // No repaint before the faces exist, since there is nothing to paint yet.
    if (prepared_ && CurrentLook() != before) host_.Repaint();
}

void TouchButtonModel::PointerAt(bool inside) {
    if (inside) {
        Changing([this] { inside_ = true; });
        // The first motion in a stay starts the hover wait, and motion before hover restarts it.
        // After hover, each motion restarts the tip's delay, so the tip needs the pointer to rest
        // for 2000 ms.
        if (!tracking_) {
            tracking_ = true;
            host_.StartTimer(ButtonTimer::kHover, kHoverRestMs);
        } else if (!hover_) {
            host_.StartTimer(ButtonTimer::kHover, kHoverRestMs);  // still moving
        } else if (ToolTipUsable() && !toolTipShown_ && !toolTipDone_) {
            host_.StartTimer(ButtonTimer::kToolTipShow, kToolTipDelayMs);
        }
        return;
    }
    // Already out: repeated leaves and motions outside do nothing.
    if (!inside_ && !tracking_) return;
    Changing([this] {
        inside_ = false;
        tracking_ = false;
        hover_ = false;
    });
    host_.StopTimer(ButtonTimer::kHover);
    host_.StopTimer(ButtonTimer::kToolTipShow);
    HideToolTip();
    // Cleared so the tip may show again on the next stay.
    toolTipDone_ = false;
}

void TouchButtonModel::Press() {
    Changing([this] {
        // A press counts as inside even if no motion came before it.
        inside_ = true;
        held_ = true;
    });
    host_.StopTimer(ButtonTimer::kToolTipShow);
    HideToolTip();
}

void TouchButtonModel::Release() {
    if (!held_) return;
    // Read before held_ is cleared. Clicked is the last step, since the owner may delete the
    // button in it.
    const bool click = inside_;
    Changing([this] { held_ = false; });
    if (click) host_.Clicked();
}

void TouchButtonModel::CancelPress() {
    // Ends the press with no click.
    Changing([this] { held_ = false; });
}

void TouchButtonModel::TimerFired(ButtonTimer timer) {
    switch (timer) {
        case ButtonTimer::kHover:
            // A stale tick: the stay has ended, or hover has already come.
            if (!tracking_ || hover_) return;
            Changing([this] { hover_ = true; });
            toolTipActive_ = true;  // each rest on the button brings its tip back
            if (ToolTipUsable() && !toolTipShown_ && !toolTipDone_)
                host_.StartTimer(ButtonTimer::kToolTipShow, kToolTipDelayMs);
            return;
        case ButtonTimer::kToolTipShow:
            // A press since the hover, or text that is empty or deactivated, keeps the tip hidden.
            if (!hover_ || held_ || !ToolTipUsable() || toolTipShown_) return;
            toolTipShown_ = true;
            host_.ShowToolTip(toolTipText_);
            host_.StartTimer(ButtonTimer::kToolTipHide, kToolTipShownMs);
            return;
        case ButtonTimer::kToolTipHide:
            if (!toolTipShown_) return;
            HideToolTip();
            // Marks this stay's tip as done, so motion does not bring it back until the pointer
            // leaves.
            toolTipDone_ = true;
            return;
    }
}

void TouchButtonModel::HideToolTip() {
    // Every call the model makes to host_.HideToolTip goes through here, so each one follows a
    // show.
    if (!toolTipShown_) return;
    toolTipShown_ = false;
    host_.StopTimer(ButtonTimer::kToolTipHide);
    host_.HideToolTip();
}

}  // namespace qelmar
