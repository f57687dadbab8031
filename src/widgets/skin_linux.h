// Drawing helpers of the Linux edition's skins (cairo and Pango): PNG resources as cairo
// surfaces, kept for the life of the process, and text drawn by the skin convention.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "widgets/image.h"
#include "widgets/textlayout.h"

namespace qelmar {

// PNG resource `id` as a premultiplied ARGB32 surface, decoded once and kept; borrowed
// (do not destroy). Null when the resource is missing or does not decode.
cairo_surface_t* PngSurface(int id);

// An image surface over the bitmap's pixels (no copy): the bitmap must outlive it and
// keep its size.
cairo_surface_t* SurfaceOverBitmap(Bitmap& bitmap);

// The lines DrawSkinText would draw, measured with the skin font.
std::vector<TextLine> LayOutSkinText(const std::string& text, const TextRect& box,
                                     const TextStyle& style);

// Text in `box` with font "arial" (falling back to the generic sans-serif font, which
// covers CJK) at the style's pixel size, clipped to the box.
void DrawSkinText(cairo_t* cr, const std::string& text, const TextRect& box,
                  const TextStyle& style);

}  // namespace qelmar
