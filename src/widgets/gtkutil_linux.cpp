/*
 * Starts GTK on X11 once per process, turns embedded image resources into pixbufs and cairo
 * surfaces, and runs numbered GLib timeouts. The only shared state is the function-local backend
 * record: the first StartGtkOnX11 call fills it with the GDK_BACKEND the process inherited, and
 * UsePlayersGdkBackend reads it, so before that call it finds nothing and unsets the variable for
 * the child. PixbufSurface turns gdk-pixbuf's straight-alpha bytes into cairo's premultiplied
 * ARGB32 words. WindowTimers keeps one GLib source id per number, and each source owns a heap Tick
 * that GLib frees when the source goes away.
 */
#include "widgets/gtkutil_linux.h"

#include <cstdio>
#include <cstring>

#include "base/resources.h"

namespace qelmar {

namespace {

// `set` tells an inherited empty value apart from no variable at all, so an empty value is passed
// on rather than unset.
struct PlayersGdkBackend {
    bool set = false;
    std::string value;
};

PlayersGdkBackend& PlayersBackend() {
    static PlayersGdkBackend backend;
    return backend;
}

}  // namespace

bool StartGtkOnX11() {
    static const bool started = [] {
        // Read before g_setenv below overwrites it; the static's initializer runs only once, so
        // this is the environment at the first call.
        if (const char* players = g_getenv("GDK_BACKEND")) PlayersBackend() = {true, players};
        // Must come before gtk_init_check to restrict which display GDK opens.
        gdk_set_allowed_backends("x11");
        g_setenv("GDK_BACKEND", "x11", TRUE);
        // gtk_init_check returns false instead of exiting when no display opens, which lets the
        // caller go on with the failure.
        if (gtk_init_check(nullptr, nullptr)) return true;
        const char* display = g_getenv("DISPLAY");
        std::fprintf(stderr,
                     "qelmar: cannot open the X display (%s%s%s); the launcher needs an X server"
                     " (XWayland in a Wayland session)\n",
                     display ? "DISPLAY=\"" : "DISPLAY is not set", display ? display : "",
                     display ? "\"" : "");
        return false;
    }();
    return started;
}

void UsePlayersGdkBackend(GAppLaunchContext* context) {
    const PlayersGdkBackend& players = PlayersBackend();
    // Without an inherited value the child must not inherit the "x11" set for this process's own
    // children, so it is removed.
    if (players.set)
        g_app_launch_context_setenv(context, "GDK_BACKEND", players.value.c_str());
    else
        g_app_launch_context_unsetenv(context, "GDK_BACKEND");
}

GdkPixbuf* LoadEmbeddedPixbuf(const char* type, int id) {
    EmbeddedBytes bytes = FindEmbeddedResource(type, id);
    if (!bytes) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, bytes.data, bytes.size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf; the extra reference keeps it alive past the loader's release
        // below.
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        // The loader is closed on the failing path too before it is released.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

cairo_surface_t* PixbufSurface(GdkPixbuf* pixbuf, int scale) {
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return nullptr;
    // A scale below 1 is treated as 1.
    if (scale < 1) scale = 1;
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // Guards the reads of p[2] and p[3] in the loop.
    if (channels < (alpha ? 4 : 3)) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t* surface = cairo_image_surface_create(
        alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w * scale, h * scale);
    // cairo returns an error surface rather than null on failure, so the status is checked and the
    // surface destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Flushed before writing its data directly, and marked dirty after, as cairo requires.
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int outStride = cairo_image_surface_get_stride(surface);
    // Premultiplied as GDK does it for a pixbuf painted directly: a * c / 255, rounded.
    auto times = [](guint c, guint a) {
        const guint t = c * a + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    for (int y = 0; y < h; ++y) {
        const guchar* p = in + static_cast<gsize>(y) * stride;
        // Points to the first of the scale output rows for input row y.
        auto* row = reinterpret_cast<guint32*>(out + static_cast<gsize>(y) * scale * outStride);
        for (int x = 0; x < w; ++x, p += channels) {
            const guint a = alpha ? p[3] : 0xff;
            const guint32 pixel =
                a << 24 | times(p[0], a) << 16 | times(p[1], a) << 8 | times(p[2], a);
            for (int i = 0; i < scale; ++i) row[x * scale + i] = pixel;
        }
        // Copies only w * scale * 4 bytes, as outStride may be wider than the pixels.
        for (int i = 1; i < scale; ++i)
            std::memcpy(out + (static_cast<gsize>(y) * scale + i) * outStride, row,
                        static_cast<gsize>(w) * scale * 4);
    }
    cairo_surface_mark_dirty(surface);
    // Makes the surface draw at w by h logical pixels.
    cairo_surface_set_device_scale(surface, scale, scale);
    return surface;
}

void SetEmbeddedWindowIcon(GtkWidget* window, int icoId) {
    if (GdkPixbuf* icon = LoadEmbeddedPixbuf("ICO", icoId)) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        g_object_unref(icon);
    }
}

WindowTimers::~WindowTimers() {
    // Each removal runs the destroy notify, which deletes that timer's Tick.
    for (auto& [id, source] : sources_) g_source_remove(source);
}

void WindowTimers::Start(int id, int periodMs) {
    // Removes a running timer of the same number first, so its source and Tick are not left
    // behind.
    Stop(id);
    auto* tick = new Tick{this, id};
    sources_[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, periodMs, OnTick, tick,
                                      [](gpointer p) { delete static_cast<Tick*>(p); });
}

void WindowTimers::Stop(int id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    g_source_remove(it->second);
    sources_.erase(it);
}

gboolean WindowTimers::OnTick(gpointer data) {
    auto* tick = static_cast<Tick*>(data);
    tick->self->onTimer_(tick->id);
    // Timers never stop themselves; only Stop or the destructor ends one.
    return G_SOURCE_CONTINUE;
}

}  // namespace qelmar
