#include "widgets/image.h"

#include <map>

#include "base/resources.h"

namespace qelmar {

std::shared_ptr<const RgbaImage> LoadPngImage(int id) {
    // The user-interface thread is the only caller; images stay until the process ends.
    static std::map<int, std::shared_ptr<const RgbaImage>> cache;
    auto found = cache.find(id);
    if (found != cache.end()) return found->second;
    EmbeddedBytes png = FindEmbeddedResource("PNG", id);
    if (!png) return nullptr;
    auto image = std::make_shared<const RgbaImage>(DecodePng(png.data, png.size));
    cache.emplace(id, image);
    return image;
}

}  // namespace qelmar
