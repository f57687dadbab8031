/*
 * Enlarges both picture types by pixel replication through one shared template and keeps decoded
 * PNG resources in a per-process map keyed by resource id.
 */
#include "widgets/image.h"

#include <algorithm>
#include <map>

#include "base/resources.h"

namespace qelmar {

namespace {

template <typename Picture>
Picture BlocksOf(const Picture& in, int scale) {
    if (scale < 2 || in.pixels.empty()) return in;
    Picture out;
    out.width = in.width * scale;
    out.height = in.height * scale;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    auto target = out.pixels.begin();
    for (int y = 0; y < in.height; ++y) {
        // Each input row is spread into the first output row, which is then copied scale - 1 times
        // below it; e.g. a 2x1 [A,B] at scale 2 becomes rows A A B B twice.
        const auto row = target;
        for (int x = 0; x < in.width; ++x) target = std::fill_n(target, scale, in.At(x, y));
        for (int copy = 1; copy < scale; ++copy) target = std::copy(row, row + out.width, target);
    }
    return out;
}

}  // namespace

RgbaImage ScaledUp(const RgbaImage& image, int scale) { return BlocksOf(image, scale); }

Bitmap ScaledUp(const Bitmap& bitmap, int scale) { return BlocksOf(bitmap, scale); }

std::shared_ptr<const RgbaImage> LoadPngImage(int id) {
    // The user-interface thread is the only caller; images stay until the process ends.
    static std::map<int, std::shared_ptr<const RgbaImage>> cache;
    auto found = cache.find(id);
    if (found != cache.end()) return found->second;
    EmbeddedBytes png = FindEmbeddedResource("PNG", id);
    // A missing resource is not cached and is looked up again next time; a resource that fails to
    // decode is cached as an empty image.
    if (!png) return nullptr;
    auto image = std::make_shared<const RgbaImage>(DecodePng(png.data, png.size));
    cache.emplace(id, image);
    return image;
}

}  // namespace qelmar
