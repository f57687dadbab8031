// Linux edition: small GTK helpers the windows share: images from the resources compiled
// into the program, and numbered window timers.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>

namespace qelmar {

// A new reference to the decoded image ("PNG", "ICO", "BMP"), or null when it is missing or
// broken.
GdkPixbuf* LoadEmbeddedPixbuf(const char* type, int id);

// A new image surface holding the picture for drawing at `scale` device pixels per logical
// pixel: each pixel a scale x scale block, the surface's device scale set to match. The
// caller destroys it. Null when the picture is not 8-bit RGB or RGBA.
cairo_surface_t* PixbufSurface(GdkPixbuf* pixbuf, int scale);

// Gives the window the icon resource `icoId` (nothing when it is missing).
void SetEmbeddedWindowIcon(GtkWidget* window, int icoId);

// Periodic timers known by a number, as a window's timers are: starting a running number
// restarts it with the new period. Every timer stops with the object.
class WindowTimers {
public:
    explicit WindowTimers(std::function<void(int id)> onTimer) : onTimer_(std::move(onTimer)) {}
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    void Start(int id, int periodMs);
    void Stop(int id);

private:
    struct Tick {
        WindowTimers* self;
        int id;
    };
    static gboolean OnTick(gpointer data);

    std::function<void(int)> onTimer_;
    std::map<int, guint> sources_;
};

}  // namespace qelmar
