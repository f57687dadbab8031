// The skinned yes/no message box: 256 x 110, modal over its owner.
#pragma once

#include <string>

#include "base/geometry.h"
#include "widgets/textlayout.h"

namespace qelmar {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

class CCustomMessageBox {
public:
    explicit CCustomMessageBox(NativeWindow owner = nullptr) : owner_(owner) {}
    // Replaces both texts; called before DoModal.
    void SetText(const std::string& caption, const std::string& text) {
        caption_ = caption;
        text_ = text;
    }
    // Shows the box and waits: kIdOk for OK (or Enter), kIdCancel for Cancel, the close
    // cross, Escape or a close request. The window's title is the caption.
    int DoModal();

private:
    NativeWindow owner_;
    std::string caption_ = "温馨提示";
    std::string text_;
};

// The question asked before the launcher quits (login window, game window, tray menu).
extern const char kExitCaption[];  // "关闭提示"
std::string ExitQuestion();        // "是否退出Qelmar极速登录器？"

// ---- The box's face, the same on every edition.

struct BoxRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const BoxRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

constexpr int kMessageBoxWidth = 256;
constexpr int kMessageBoxHeight = 110;
constexpr int kMessageBoxBackground = 306;  // PNG
constexpr int kIdMessageBoxClose = 1001;

struct MessageBoxButton {
    int id;
    BoxRect rect;
    int normal, hover, pressed;  // PNG images
};

struct MessageBoxLayout {
    MessageBoxButton close, ok, cancel;
    TextRect caption, message;
};

// Buttons and text rectangles for a client area of `width` x `height`.
MessageBoxLayout LayOutMessageBox(int width = kMessageBoxWidth, int height = kMessageBoxHeight);

extern const TextStyle kMessageBoxCaptionStyle;  // arial 13 px bold, white, centred
extern const TextStyle kMessageBoxTextStyle;     // arial 11 px, pale pink, centred

// Where the box goes on the screen: centred over the owner's rectangle when the owner is
// shown, otherwise centred in the work area; moved inside the work area when it would
// stick out of it.
BoxRect PlaceMessageBox(const BoxRect* owner, const BoxRect& workArea, int width = kMessageBoxWidth,
                        int height = kMessageBoxHeight);

}  // namespace qelmar
