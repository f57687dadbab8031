/*
 * Decodes PNG bytes on Linux with gdk-pixbuf's PNG loader and copies the pixels into the
 * straight-alpha 0xAARRGGBB layout of RgbaImage.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "widgets/image.h"

namespace qelmar {

RgbaImage DecodePng(const unsigned char* data, std::size_t size) {
    RgbaImage image;
    if (!data || size == 0) return image;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return image;
    bool written = gdk_pixbuf_loader_write(loader, data, size, nullptr);
    // Closed even after a failed write, so the loader is always closed before its release.
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    // The pixbuf belongs to the loader; its pixels are copied out before the loader is released at
    // the end.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // Any other colour space or sample depth leaves the image empty.
    if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        const int w = gdk_pixbuf_get_width(pixbuf);
        const int h = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
        image.width = w;
        image.height = h;
        image.pixels.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            // Rows are addressed by the row stride, which may include padding past w * channels
            // bytes.
            const guchar* p = bytes + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < w; ++x, p += channels) {
                // gdk-pixbuf stores straight alpha, so the bytes go in unchanged; an image without
                // alpha is opaque.
                std::uint32_t a = alpha ? p[3] : 255;
                image.pixels[static_cast<std::size_t>(y) * w + x] =
                    a << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            }
        }
    }
    g_object_unref(loader);
    return image;
}

}  // namespace qelmar
