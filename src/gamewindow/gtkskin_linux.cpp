/*
 * Decodes an embedded image resource through a pixbuf loader and returns a pixbuf the caller owns,
 * or null.
 */
#include "gamewindow/gtkskin_linux.h"

#include "base/resources.h"

namespace qelmar {

GdkPixbuf* LoadEmbeddedPixbuf(const char* type, int id) {
    EmbeddedBytes bytes = FindEmbeddedResource(type, id);
    if (!bytes) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, bytes.data, bytes.size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns this pixbuf, so a reference is taken before the loader is released
        // below.
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace qelmar
