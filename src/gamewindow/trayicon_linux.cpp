// The tray icon on a freedesktop notification area (GtkStatusIcon, an XEmbed tray such as
// trayer or a panel's).
#include <gtk/gtk.h>

#include "gamewindow/trayicon.h"
#include "widgets/gtkutil_linux.h"

// Shows the tray icon through GtkStatusIcon and its menu as a GtkMenu run in a nested main loop.
// Impl holds the icon and the notify callback, and its two static handlers turn left presses into
// LeftDown and right releases into RightUp, with screen coordinates. AddTrayIcon first removes any
// earlier icon, so one object has at most one icon. RemoveTrayIcon disconnects the handlers before
// dropping the icon, so no callback reaches Impl afterwards. ShowMenu blocks until the menu closes
// and only then delivers the chosen command.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace qelmar {

struct CTrayIcon::Impl {
    GtkStatusIcon* icon = nullptr;
    Notify notify;

    static gboolean OnPress(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // The type check keeps double and triple clicks, which come as their own event types, from
        // reporting extra LeftDown events.
        if (event->type == GDK_BUTTON_PRESS && event->button == 1 && self->notify)
            self->notify(TrayMouse::LeftDown, static_cast<int>(event->x_root),
                         static_cast<int>(event->y_root));
        // TRUE for every button, so GTK's own handling of the icon never runs.
        return TRUE;
    }
    static gboolean OnRelease(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (event->button == 3 && self->notify)
            self->notify(TrayMouse::RightUp, static_cast<int>(event->x_root),
                         static_cast<int>(event->y_root));
        return TRUE;
    }
};

CTrayIcon::CTrayIcon() : impl_(new Impl) {}

CTrayIcon::~CTrayIcon() { RemoveTrayIcon(); }

void CTrayIcon::AddTrayIcon(const std::string& tip, void*, Notify notify) {
    RemoveTrayIcon();
    impl_->notify = std::move(notify);
    // Falls back to a theme icon when the embedded one cannot be loaded; the status icon keeps its
    // own reference, so ours is released at once.
    GdkPixbuf* pixbuf = LoadEmbeddedPixbuf("ICO", kGameIconId);
    impl_->icon = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf)
                         : gtk_status_icon_new_from_icon_name("applications-games");
    if (pixbuf) g_object_unref(pixbuf);
    gtk_status_icon_set_tooltip_text(impl_->icon, TrayTipText(tip).c_str());
    gtk_status_icon_set_title(impl_->icon, TrayTipText(tip).c_str());
    gtk_status_icon_set_name(impl_->icon, "qelmar");
    g_signal_connect(impl_->icon, "button-press-event", G_CALLBACK(Impl::OnPress), impl_.get());
    g_signal_connect(impl_->icon, "button-release-event", G_CALLBACK(Impl::OnRelease), impl_.get());
    gtk_status_icon_set_visible(impl_->icon, TRUE);
    added_ = true;
}

void CTrayIcon::RemoveTrayIcon() {
    // Nothing happens when the icon is not up, so a second call and the destructor are harmless.
    if (!added_) return;
    if (impl_->icon) {
        g_signal_handlers_disconnect_by_data(impl_->icon, impl_.get());
        gtk_status_icon_set_visible(impl_->icon, FALSE);
        g_object_unref(impl_->icon);
        impl_->icon = nullptr;
    }
    // Let the tray see the icon go before the process may end.
    GdkDisplay* display = gdk_display_get_default();
    if (display) gdk_display_flush(display);
    added_ = false;
}

namespace {

struct MenuPlace {
    int x, y;
};

// Puts the menu's corner at the given screen point; pushIn lets GTK move it back onto the monitor.
void PlaceMenu(GtkMenu*, gint* x, gint* y, gboolean* pushIn, gpointer data) {
    auto* place = static_cast<MenuPlace*>(data);
    *x = place->x;
    *y = place->y;
    *pushIn = TRUE;
}

struct MenuState {
    std::function<void(int)> onCommand;
    // Stays 0 when the menu closes without a choice, and ShowMenu then calls nothing.
    int chosen = 0;
    GMainLoop* loop = nullptr;
};

}  // namespace

void CTrayIcon::ShowMenu(void*, int x, int y, std::function<void(int command)> onCommand) {
    // Built anew for every showing and run until it closes; the chosen command is delivered
    // after the menu has gone, like a command of the window.
    GtkWidget* menu = gtk_menu_new();
    // Kept on the stack: the handlers only fire during the nested loop, and the menu is destroyed
    // before the function returns.
    MenuState state;
    state.onCommand = std::move(onCommand);
    for (const auto& item : TrayMenuItems()) {
        GtkWidget* entry = gtk_menu_item_new_with_label(item.text);
        g_object_set_data(G_OBJECT(entry), "qelmar-command", GINT_TO_POINTER(item.command));
        g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer data) {
                             static_cast<MenuState*>(data)->chosen =
                                 GPOINTER_TO_INT(g_object_get_data(G_OBJECT(mi), "qelmar-command"));
                         }),
                         &state);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    state.loop = g_main_loop_new(nullptr, FALSE);
    // Closing the menu, by a choice or by dismissal, ends the nested loop.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                         g_main_loop_quit(static_cast<MenuState*>(data)->loop);
                     }),
                     &state);
    MenuPlace place{x, y};
    // Either button chooses an item.
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, PlaceMenu, &place, 3,
                   gtk_get_current_event_time());
    // When the popup could not be shown, the loop is not run, since no deactivate would ever end
    // it.
    if (gtk_widget_get_visible(menu)) g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    gtk_widget_destroy(menu);
    if (state.chosen != 0 && state.onCommand) state.onCommand(state.chosen);
}

}  // namespace qelmar

G_GNUC_END_IGNORE_DEPRECATIONS
