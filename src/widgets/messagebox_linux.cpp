// The message box on GTK: an undecorated modal window that paints its face (background
// picture and texts) once into a surface at the screen's scale and copies it on every
// draw; its three image buttons sit in a GtkFixed over that face and take their
// background from it.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>

#include "widgets/gtkutil_linux.h"
#include "widgets/messagebox.h"
#include "widgets/skin_linux.h"
#include "widgets/touchbutton.h"

namespace qelmar {

namespace {

// The fields map one to one.
BoxRect ToBoxRect(const GdkRectangle& r) { return BoxRect{r.x, r.y, r.width, r.height}; }

// Built once per DoModal. It owns the window, the painted face and the buttons. Run spins a nested
// main loop until the first Answer.
class MessageBoxView {
public:
    MessageBoxView(GtkWindow* owner, const std::string& caption, const std::string& text)
        : owner_(owner), caption_(caption), text_(text) {
        const MessageBoxLayout layout = LayOutMessageBox();
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* w = GTK_WINDOW(window_);
        gtk_window_set_title(w, caption.c_str());
        gtk_window_set_decorated(w, FALSE);
        gtk_window_set_resizable(w, FALSE);
        gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_DIALOG);
        // Modal and transient for the owner. It leaves the taskbar only when it has an owner to
        // stand in for it.
        gtk_window_set_modal(w, TRUE);
        if (owner_) {
            gtk_window_set_transient_for(w, owner_);
            gtk_window_set_skip_taskbar_hint(w, TRUE);
        }
        // App-paintable, so GTK draws no theme background under the face that OnDraw paints.
        gtk_widget_set_app_paintable(window_, TRUE);
        // Press, release and motion serve the manual drag; key presses serve Enter and Escape.
        gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                           GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK);
        GtkWidget* fixed = gtk_fixed_new();
        // The GtkFixed fixes the box size, since the window itself is not resizable.
        gtk_widget_set_size_request(fixed, kMessageBoxWidth, kMessageBoxHeight);
        gtk_container_add(GTK_CONTAINER(window_), fixed);

        // Handed to every button so it can draw the face under its image.
        auto paintFace = [this](PaintContext cr) { PaintFace(static_cast<cairo_t*>(cr)); };
        // Only OK answers OK; the close cross's id 1001 and Cancel both answer Cancel.
        auto answer = [this](int id) { Answer(id == kIdOk ? kIdOk : kIdCancel); };
        for (const MessageBoxButton* b : {&layout.close, &layout.ok, &layout.cancel}) {
            auto button = std::make_unique<CTouchButton>();
            button->Create(fixed, b->id, answer, paintFace);
            button->SetWindowPos(b->rect.x, b->rect.y, b->rect.width, b->rect.height);
            button->SetImages(b->normal, b->hover, b->pressed);
            button->Show(true);
            // Kept in buttons_ so each button lives as long as the view.
            buttons_.push_back(std::move(button));
        }

        g_signal_connect(window_, "draw", G_CALLBACK(&MessageBoxView::OnDraw), this);
        g_signal_connect(window_, "button-press-event", G_CALLBACK(&MessageBoxView::OnPress), this);
        g_signal_connect(window_, "button-release-event", G_CALLBACK(&MessageBoxView::OnRelease),
                         this);
        g_signal_connect(window_, "motion-notify-event", G_CALLBACK(&MessageBoxView::OnMotion),
                         this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(&MessageBoxView::OnKey), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(&MessageBoxView::OnDelete), this);
        g_signal_connect(window_, "map-event", G_CALLBACK(&MessageBoxView::OnMapped), this);
        // Covers the window being destroyed from outside the view.
        g_signal_connect(window_, "destroy", G_CALLBACK(&MessageBoxView::OnDestroyed), this);
        // Painted at the widget's scale before showing; PaintFace repaints it if a draw comes at
        // another scale.
        PaintFaceOnce(gtk_widget_get_scale_factor(window_));
    }

    ~MessageBoxView() {
        // The buttons go before the window that contains them.
        buttons_.clear();
        if (window_) {
            // Disconnected first, so OnDestroyed never writes into a view that is being torn down.
            g_signal_handlers_disconnect_by_data(window_, this);
            gtk_widget_destroy(window_);
        }
        if (face_) cairo_surface_destroy(face_);
    }

    MessageBoxView(const MessageBoxView&) = delete;
    MessageBoxView& operator=(const MessageBoxView&) = delete;

    int Run() {
        // Moved before show_all, so the window is mapped at its place.
        const BoxRect place = Placement();
        gtk_window_move(GTK_WINDOW(window_), place.x, place.y);
        gtk_widget_show_all(window_);
        loop_ = g_main_loop_new(nullptr, FALSE);
        // An Answer that came before the loop existed only set answered_, so the loop is not
        // entered then.
        if (!answered_) g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        // Cleared, so a later Answer does not quit a freed loop.
        loop_ = nullptr;
        // window_ is null if the window was destroyed while waiting.
        if (window_) gtk_widget_hide(window_);
        return answer_;
    }

private:
    // The background picture and the texts, in device pixels at `scale` (the texts drawn at
    // that resolution). Painted again only when the screen's scale changes.
    void PaintFaceOnce(int scale) {
        // Same scale: the existing face is reused.
        if (face_ && scale == faceScale_) return;
        if (face_) cairo_surface_destroy(face_);
        const MessageBoxLayout layout = LayOutMessageBox();
        // The surface is in device pixels, 512 x 220 at scale 2. The device scale lets drawing use
        // logical 256 x 110 units.
        face_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMessageBoxWidth * scale,
                                           kMessageBoxHeight * scale);
        cairo_surface_set_device_scale(face_, scale, scale);
        faceScale_ = scale;
        cairo_t* cr = cairo_create(face_);
        // A black base under the background picture, as on Win32.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        if (cairo_surface_t* background = PngSurface(kMessageBoxBackground, scale)) {
            cairo_set_source_surface(cr, background, 0, 0);
            cairo_paint(cr);
        }
        DrawSkinText(cr, caption_, layout.caption, kMessageBoxCaptionStyle);
        DrawSkinText(cr, text_, layout.message, kMessageBoxTextStyle);
        cairo_destroy(cr);
    }

    void PaintFace(cairo_t* cr) {
        // DeviceScaleOf reads the target's scale, so a move to a screen with another scale
        // repaints the face.
        PaintFaceOnce(DeviceScaleOf(cr));
        cairo_set_source_surface(cr, face_, 0, 0);
        cairo_paint(cr);
    }

    void Answer(int answer) {
        // The first answer wins. For example, the Cancel from OnDestroyed after an OK is ignored.
        if (answered_) return;
        answered_ = true;
        answer_ = answer;
        // Before Run creates the loop, there is nothing to quit.
        if (loop_) g_main_loop_quit(loop_);
    }

    // Over the owner when it is shown, else in the middle of the work area; inside the
    // work area of the monitor it is on.
    BoxRect Placement() const {
        GdkDisplay* display = gtk_widget_get_display(window_);
        // An owner counts only while it is mapped; otherwise the primary monitor is used.
        GdkWindow* ownerWindow = owner_ && gtk_widget_get_mapped(GTK_WIDGET(owner_))
                                     ? gtk_widget_get_window(GTK_WIDGET(owner_))
                                     : nullptr;
        GdkMonitor* monitor = ownerWindow ? gdk_display_get_monitor_at_window(display, ownerWindow)
                                          : gdk_display_get_primary_monitor(display);
        // With no monitor at all, work stays 0 x 0. The box centre is then -128 and min gives
        // -256. max puts the box at the origin.
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle work{0, 0, 0, 0};
        if (monitor) gdk_monitor_get_workarea(monitor, &work);
        if (!ownerWindow) return PlaceMessageBox(nullptr, ToBoxRect(work));
        GdkRectangle frame;
        // Frame extents include the window manager's decorations, so the box centres over the
        // whole outer window.
        gdk_window_get_frame_extents(ownerWindow, &frame);
        const BoxRect ownerRect = ToBoxRect(frame);
        return PlaceMessageBox(&ownerRect, ToBoxRect(work));
    }

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        static_cast<MessageBoxView*>(data)->PaintFace(cr);
        return FALSE;  // the buttons draw next
    }

    // The face drags the box. With a window manager that moves windows on request it does
    // the move; without one the box follows the pointer itself.
    static gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<MessageBoxView*>(data);
        // Only a single press of the primary button starts a drag; double presses are ignored.
        if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
        GdkScreen* screen = gtk_widget_get_screen(widget);
        // On X11, with a window manager that supports _NET_WM_MOVERESIZE, the drag is handed over
        // to it.
        if (GDK_IS_X11_SCREEN(screen) &&
            gdk_x11_screen_supports_net_wm_hint(
                screen, gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"))) {
            gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<gint>(event->button),
                                       static_cast<gint>(event->x_root),
                                       static_cast<gint>(event->y_root), event->time);
            return TRUE;
        }
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        self->dragging_ = true;
        // The pointer's offset from the window corner. Example: window at (100, 50) and press at
        // (130, 60) give offset (30, 10). A pointer at (200, 100) then moves the window to (170,
        // 90).
        self->dragDx_ = static_cast<int>(event->x_root) - x;
        self->dragDy_ = static_cast<int>(event->y_root) - y;
        return TRUE;
    }
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
        auto* self = static_cast<MessageBoxView*>(data);
        // Motion matters only during a manual drag.
        if (!self->dragging_) return FALSE;
        gtk_window_move(GTK_WINDOW(widget), static_cast<int>(event->x_root) - self->dragDx_,
                        static_cast<int>(event->y_root) - self->dragDy_);
        return TRUE;
    }
    static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
        if (event->button == GDK_BUTTON_PRIMARY)
            static_cast<MessageBoxView*>(data)->dragging_ = false;
        // FALSE lets the release reach other handlers too.
        return FALSE;
    }

    // Enter answers OK and Escape Cancel, as in any dialog with those two buttons.
    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
        auto* self = static_cast<MessageBoxView*>(data);
        switch (event->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
            // All three Enter keys answer OK.
            case GDK_KEY_ISO_Enter:
                self->Answer(kIdOk);
                return TRUE;
            case GDK_KEY_Escape:
                self->Answer(kIdCancel);
                return TRUE;
            default:
                // Other keys keep propagating.
                return FALSE;
        }
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<MessageBoxView*>(data)->Answer(kIdCancel);
        // TRUE stops GTK from destroying the window; Run hides it after the answer.
        return TRUE;
    }
    static gboolean OnMapped(GtkWidget* widget, GdkEvent*, gpointer) {
        // Presenting on map brings the keyboard focus to the box.
        gtk_window_present(GTK_WINDOW(widget));  // keys go to the box
        return FALSE;
    }
    static void OnDestroyed(GtkWidget*, gpointer data) {
        auto* self = static_cast<MessageBoxView*>(data);
        // Nulled, so Run and the destructor leave the destroyed widget alone.
        self->window_ = nullptr;
        self->Answer(kIdCancel);
    }

    GtkWindow* owner_;
    const std::string caption_, text_;
    GtkWidget* window_ = nullptr;
    cairo_surface_t* face_ = nullptr;
    // face_ starts null, so the first PaintFaceOnce paints whatever this value is.
    int faceScale_ = 1;
    std::vector<std::unique_ptr<CTouchButton>> buttons_;
    GMainLoop* loop_ = nullptr;
    bool answered_ = false;
    // Returned as Cancel unless something answers otherwise.
    int answer_ = kIdCancel;
    bool dragging_ = false;
    int dragDx_ = 0, dragDy_ = 0;
};

}  // namespace

int CCustomMessageBox::DoModal() {
    // Without GTK on X11, nothing is shown and the answer is Cancel.
    if (!StartGtkOnX11()) return kIdCancel;
    // owner_ is used only when it really is a GtkWindow; anything else gives an unowned box.
    GtkWindow* owner = owner_ && GTK_IS_WINDOW(owner_) ? static_cast<GtkWindow*>(owner_) : nullptr;
    MessageBoxView view(owner, caption_, text_);
    // The view is destroyed when DoModal returns, and its window goes with it.
    return view.Run();
}

}  // namespace qelmar
