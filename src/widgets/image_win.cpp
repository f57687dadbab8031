#include <objidl.h>
#include <shlwapi.h>
#include <windows.h>
// GDI+ expects min and max from windows.h, which NOMINMAX removes.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "widgets/image.h"
#include "widgets/skin_win.h"

namespace qelmar {

// GDI+ is started once for the process (the count of start-ups is kept by GDI+ itself,
// so the application starting it too is harmless) and never shut down.
bool EnsureGdiplus() {
    static const bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

RgbaImage DecodePng(const unsigned char* data, std::size_t size) {
    RgbaImage image;
    if (!data || size == 0 || size > 0x7fffffff || !EnsureGdiplus()) return image;
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) return image;
    {
        Gdiplus::Bitmap bitmap(stream, FALSE);
        if (bitmap.GetLastStatus() == Gdiplus::Ok) {
            const int w = static_cast<int>(bitmap.GetWidth());
            const int h = static_cast<int>(bitmap.GetHeight());
            Gdiplus::Rect all(0, 0, w, h);
            Gdiplus::BitmapData locked{};
            if (w > 0 && h > 0 &&
                bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) ==
                    Gdiplus::Ok) {
                image.width = w;
                image.height = h;
                image.pixels.resize(static_cast<std::size_t>(w) * h);
                for (int y = 0; y < h; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(
                        static_cast<const unsigned char*>(locked.Scan0) +
                        static_cast<std::ptrdiff_t>(y) * locked.Stride);
                    std::copy(row, row + w, image.pixels.begin() + static_cast<std::size_t>(y) * w);
                }
                bitmap.UnlockBits(&locked);
            }
        }
    }
    stream->Release();
    return image;
}

}  // namespace qelmar
