// The see-through parts of a colour-keyed picture, as a set of rectangles of what stays.
#pragma once

#include <cstdint>
#include <vector>

#include "browser/webbrowser.h"

namespace qelmar {

// Rectangles that together cover exactly the pixels whose colour is not `key` (0xRRGGBB).
// `pixels` holds `height` rows of `rowStride` bytes, each pixel `bytesPerPixel` bytes
// starting with red, green, blue (any further byte, such as alpha, is ignored). Rows whose
// opaque runs repeat the row above extend its rectangles instead of adding new ones.
std::vector<Rect> OpaqueArea(const std::uint8_t* pixels, int width, int height, int rowStride,
                             int bytesPerPixel, std::uint32_t key);

}  // namespace qelmar
