#include "widgets/gtkutil_linux.h"

#include <cstdio>

#include "base/resources.h"

namespace qelmar {

namespace {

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
        if (const char* players = g_getenv("GDK_BACKEND")) PlayersBackend() = {true, players};
        gdk_set_allowed_backends("x11");
        g_setenv("GDK_BACKEND", "x11", TRUE);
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
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

void SetEmbeddedWindowIcon(GtkWidget* window, int icoId) {
    if (GdkPixbuf* icon = LoadEmbeddedPixbuf("ICO", icoId)) {
        gtk_window_set_icon(GTK_WINDOW(window), icon);
        g_object_unref(icon);
    }
}

WindowTimers::~WindowTimers() {
    for (auto& [id, source] : sources_) g_source_remove(source);
}

void WindowTimers::Start(int id, int periodMs) {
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
    return G_SOURCE_CONTINUE;
}

}  // namespace qelmar
