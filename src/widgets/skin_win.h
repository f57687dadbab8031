// Drawing helpers of the Windows edition's skins (GDI and GDI+): PNG resources as GDI+
// bitmaps kept for the life of the process, pixel buffers as DIB sections, text drawn by
// the skin convention through the portable line layout, and the off-screen DC.
#pragma once

#include <windows.h>
// GDI+ expects min and max from windows.h, which NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/winhandle.h"
#include "widgets/image.h"
#include "widgets/textlayout.h"

namespace qelmar {

// Starts GDI+ once for the process; false when it cannot run.
bool EnsureGdiplus();

// PNG resource `id` as a GDI+ bitmap, decoded once and kept; borrowed. Null when the
// resource is missing or does not decode.
Gdiplus::Bitmap* PngBitmap(int id);

// A top-down 32-bit DIB section of `width` x `height`; `bits` (when given) receives its
// pixels, premultiplied 0xAARRGGBB rows without padding, the layout of Bitmap.
UniqueBitmap CreateDib(int width, int height, std::uint32_t** bits = nullptr);
// The bitmap's pixels in a new DIB section.
UniqueBitmap DibFromBitmap(const Bitmap& bitmap);

// The lines DrawSkinText would draw, measured with the skin font.
std::vector<TextLine> LayOutSkinText(const std::string& text, const TextRect& box,
                                     const TextStyle& style);

// Text in `box` with font "arial" (the generic sans-serif family when arial is missing) at
// the style's pixel size, through the portable layout (the same lines and ellipsis as the
// Linux edition), clipped to the box.
void DrawSkinText(Gdiplus::Graphics& graphics, const std::string& text, const TextRect& box,
                  const TextStyle& style);

// Flicker-free drawing: a memory DC over `rect` of `target` (the target's clip box when
// `rect` is empty) in the target's coordinates, copied to the target when it goes. On a
// printer it draws straight to the target.
class CMyMemDC {
public:
    CMyMemDC(HDC target, const RECT& rect);
    ~CMyMemDC();
    CMyMemDC(const CMyMemDC&) = delete;
    CMyMemDC& operator=(const CMyMemDC&) = delete;

    HDC Dc() const { return dc_; }
    const RECT& Area() const { return rect_; }
    bool OffScreen() const { return memory_; }

private:
    HDC target_;
    RECT rect_{};
    bool memory_ = false;
    HDC dc_ = nullptr;
    UniqueMemoryDc memoryDc_;
    UniqueBitmap bitmap_;
    HGDIOBJ oldBitmap_ = nullptr;
};

}  // namespace qelmar
