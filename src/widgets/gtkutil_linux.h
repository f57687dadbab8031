// Linux edition: small GTK helpers the windows share: starting GTK on the X display, images
// from the resources compiled into the program, and numbered window timers.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

namespace qelmar {

// Starts GTK on the X display named by DISPLAY, never on Wayland: the launcher's windows are
// shaped, placed by the launcher, grab keys globally and keep an XEmbed tray icon, which only
// X11 offers, so in a Wayland session they go through XWayland. The processes started from
// here on (the web engine's among them) are told the same through GDK_BACKEND. The first call
// decides and later calls give the same answer; when no X display can be opened, the first
// call says so in one line on stderr and every call returns false.
bool StartGtkOnX11();

// Gives a program the launcher opens for the player (the web browser) the GDK_BACKEND the
// launcher was started with, not the one StartGtkOnX11 set for the launcher's own processes:
// the player's programs run as the session runs them, natively on Wayland where it can.
void UsePlayersGdkBackend(GAppLaunchContext* context);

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
