/*
 * Turns a colour-keyed picture into rectangles covering its non-key pixels, one row at a time.
 * Each row is split into half-open runs of non-key pixels. When a row's runs match the row above,
 * the rectangles that row began grow one row taller; otherwise the row starts rectangles of its
 * own.
 */
#include "login/colourkey.h"

#include <cstddef>

namespace qelmar {

std::vector<Rect> OpaqueArea(const std::uint8_t* pixels, int width, int height, int rowStride,
                             int bytesPerPixel, std::uint32_t key) {
    std::vector<Rect> area;
    // Bad input gives no rectangles; the stride must hold a whole row of pixels.
    if (!pixels || width <= 0 || height <= 0 || bytesPerPixel < 3 ||
        rowStride < width * bytesPerPixel)
        return area;
    const std::uint8_t kr = (key >> 16) & 0xFF, kg = (key >> 8) & 0xFF, kb = key & 0xFF;

    // The rectangles begun by the previous row, open for extension while rows repeat it.
    std::size_t openFrom = 0;
    std::vector<std::pair<int, int>> previous, runs;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * rowStride;
        runs.clear();
        int start = -1;
        // x goes one past the last pixel, which counts as key-coloured, so a run reaching the
        // right edge still closes: with width 4 and pixels 2 and 3 opaque, the run is (2, 4).
        for (int x = 0; x <= width; ++x) {
            bool opaque = false;
            if (x < width) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
                opaque = !(p[0] == kr && p[1] == kg && p[2] == kb);
            }
            if (opaque && start < 0) start = x;
            if (!opaque && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
        }
        // Two all-key rows match with no runs, so nothing is extended or added.
        if (y > 0 && runs == previous) {
            for (std::size_t i = openFrom; i < area.size(); ++i) area[i].bottom = y + 1;
            continue;
        }
        openFrom = area.size();
        for (const auto& r : runs) area.push_back(Rect{r.first, y, r.second, y + 1});
        previous.swap(runs);
    }
    return area;
}

}  // namespace qelmar
