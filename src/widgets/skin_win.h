// Drawing helpers of the Windows edition's skins (GDI and GDI+): PNG resources as GDI+
// bitmaps kept for the life of the process, pixel buffers as DIB sections (the windows
// paint their faces off-screen into them once), and text drawn by the skin convention
// through the portable line layout.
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

}  // namespace qelmar
