// Skin images: PNG resources of the program decoded into plain pixel arrays, and the
// off-screen pixel buffers the widgets compose their faces in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qelmar {

// A decoded picture: one 0xAARRGGBB value per pixel with straight (not premultiplied)
// alpha, rows top to bottom. No pixels when its bytes did not decode.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool Empty() const { return pixels.empty(); }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Premultiplied 0xAARRGGBB pixels, rows top to bottom without padding: the layout of a
// cairo ARGB32 surface and of a Windows 32-bit DIB section.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Bitmap() = default;
    Bitmap(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    bool Empty() const { return pixels.empty(); }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The picture `scale` times as wide and high, each pixel becoming a scale x scale block
// (nearest neighbour: no colour is blended with a neighbour, so a colour key stays exact).
// A scale below 2 returns a copy.
RgbaImage ScaledUp(const RgbaImage& image, int scale);
Bitmap ScaledUp(const Bitmap& bitmap, int scale);

// Decodes PNG bytes (platform decoder). An empty image when they do not decode.
RgbaImage DecodePng(const unsigned char* data, std::size_t size);

// The PNG resource `id` of the program ("PNG" type), decoded on first use and kept for
// the life of the process. Null when the program has no such resource; an empty image
// when its bytes do not decode (drawing it draws nothing).
std::shared_ptr<const RgbaImage> LoadPngImage(int id);

}  // namespace qelmar
