// Drawing helpers of the Linux edition's skins (cairo and Pango): PNG resources as cairo
// surfaces, kept for the life of the process, and text drawn by the skin convention.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "widgets/image.h"
#include "widgets/textlayout.h"

namespace qelmar {

// Skins are drawn at one pixel per logical pixel of GTK; on a screen that shows `scale`
// device pixels per logical pixel (GDK_SCALE) every picture is enlarged once, each pixel a
// scale x scale block, and painted from surfaces whose device scale says so: cairo then
// copies their pixels one to one, and text drawn into them is drawn at device resolution.

// The device pixels per logical pixel of what `cr` draws on (1 for a plain surface).
int DeviceScaleOf(cairo_t* cr);

// PNG resource `id` as a premultiplied ARGB32 surface for drawing at `scale`, decoded and
// enlarged once and kept; borrowed (do not destroy). Null when the resource is missing or
// does not decode.
cairo_surface_t* PngSurface(int id, int scale = 1);

// The size of a surface in logical pixels (its pixels divided by its device scale).
int LogicalWidth(cairo_surface_t* surface);
int LogicalHeight(cairo_surface_t* surface);

// An image surface over the bitmap's pixels (no copy): the bitmap must outlive it and
// keep its size. With `scale` the bitmap holds that many device pixels per logical pixel.
cairo_surface_t* SurfaceOverBitmap(Bitmap& bitmap, int scale = 1);

// The lines DrawSkinText would draw, measured with the skin font.
std::vector<TextLine> LayOutSkinText(const std::string& text, const TextRect& box,
                                     const TextStyle& style);

// Text in `box` with font "arial" (falling back to the generic sans-serif font, which
// covers CJK) at the style's pixel size, clipped to the box.
void DrawSkinText(cairo_t* cr, const std::string& text, const TextRect& box,
                  const TextStyle& style);

}  // namespace qelmar
