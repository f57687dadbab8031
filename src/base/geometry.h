// Types both editions' windows speak of: a rectangle of pixels and a platform window.
#pragma once

namespace qelmar {

// A window of the platform: GtkWindow* on Linux, HWND on Windows; null for none.
using NativeWindow = void*;

// Left, top, right, bottom in pixels (right and bottom exclusive).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

}  // namespace qelmar
