/*
 * Hosts the image button on GTK as a drawing area placed in a GtkFixed or GtkLayout. Create makes
 * the area and connects its signals with the Impl as data, and the handlers turn crossing, motion,
 * button and grab events into calls on the model. The model calls back through the TouchButtonHost
 * methods to queue redraws, run its three one-shot timers on GLib timeout sources, and show or
 * hide a popup tip. On each draw the faces are made on demand at the surface's device scale, and
 * the current face is painted in one copy. The position stored by SetWindowPos offsets the owner's
 * painter when the faces are made.
 */
#include <gtk/gtk.h>

#include <algorithm>

#include "widgets/skin_linux.h"
#include "widgets/touchbutton.h"
#include "widgets/touchbuttonmodel.h"

namespace qelmar {

namespace {

// The tool tip's look: the classic pale tip with a thin frame, whatever the theme.
const char kToolTipCss[] =
    "window.qelmar-tooltip { background-color: #ffffe1; border: 1px solid #767676; }\n"
    "window.qelmar-tooltip label { color: #000000; padding: 2px 5px; }\n";

// One GLib source slot per ButtonTimer value. The constructor and OnTimer map slot index and enum
// value one to one, so the enum's values must stay 0, 1 and 2.
constexpr int kTimerCount = 3;

}  // namespace

// Implements TouchButtonHost for GTK and owns the widgets. It lives behind a unique_ptr, so the
// addresses handed to GLib (the Impl for signals, each TimerSlot for timeouts) stay fixed for its
// whole life.
struct CTouchButton::Impl : TouchButtonHost {
    // Data passed to g_timeout_add, so the static OnTimer finds both the Impl and which timer
    // fired. source is 0 while the timer is idle.
    struct TimerSlot {
        Impl* owner = nullptr;
        ButtonTimer timer = ButtonTimer::kHover;
        guint source = 0;
    };

    // The model keeps a reference to this host, so it is built from *this. Each slot learns its
    // owner and its timer from its index.
    Impl() : model(*this) {
        for (int i = 0; i < kTimerCount; ++i) {
            timers[i].owner = this;
            timers[i].timer = static_cast<ButtonTimer>(i);
        }
    }

    // Pending timeouts go first, then the tip. The area's handlers are disconnected before the
    // area is destroyed, so its destroy signal does not run OnDestroy on an Impl that is being
    // torn down.
    ~Impl() override {
        for (TimerSlot& slot : timers)
            if (slot.source) g_source_remove(slot.source);
        if (toolTip) gtk_widget_destroy(toolTip);
        if (area) {
            g_signal_handlers_disconnect_by_data(area, this);
            gtk_widget_destroy(area);
        }
        DropFaceSurfaces();
    }

    // ---- TouchButtonHost
    void Repaint() override {
        if (area) gtk_widget_queue_draw(area);
    }
    // Removing the old source first gives the host contract's restart: a running timer starts
    // afresh rather than firing twice.
    void StartTimer(ButtonTimer timer, int milliseconds) override {
        TimerSlot& slot = timers[static_cast<int>(timer)];
        if (slot.source) g_source_remove(slot.source);
        slot.source = g_timeout_add(static_cast<guint>(milliseconds), &Impl::OnTimer, &slot);
    }
    void StopTimer(ButtonTimer timer) override {
        TimerSlot& slot = timers[static_cast<int>(timer)];
        if (slot.source) g_source_remove(slot.source);
        slot.source = 0;
    }
    void ShowToolTip(const std::string& text) override;
    void HideToolTip() override {
        if (toolTip) gtk_widget_hide(toolTip);
    }
    void Clicked() override {
        // The handler may delete this button: call a copy and touch nothing afterwards.
        CommandHandler handler = onCommand;
        const int id = commandId;
        if (handler) handler(id);
    }

    // ---- faces
    // Made in device pixels: the owner paints the background at the screen's scale and
    // the images are enlarged once, so that a paint copies the face pixel for pixel.
    void PrepareFaces(int scale) {
        // Sizes come from the area's allocation. When either is zero or less, nothing is made, so
        // Prepared stays false and OnDraw lets the background show.
        const int w = gtk_widget_get_allocated_width(area);
        const int h = gtk_widget_get_allocated_height(area);
        if (w <= 0 || h <= 0) return;
        // Buffer in device pixels: a 24 x 24 button at scale 2 gives 48 x 48.
        Bitmap background(w * scale, h * scale);
        if (painter) {
            cairo_surface_t* surface = SurfaceOverBitmap(background, scale);
            cairo_t* cr = cairo_create(surface);
            // The painter draws in the container's coordinates. Shifting by the button's stored
            // position puts the part behind the button at the origin, so a button at (40, 10) gets
            // the container's (40, 10) at (0, 0).
            cairo_translate(cr, -x, -y);
            painter(static_cast<PaintContext>(cr));
            cairo_destroy(cr);
            // Flushing completes cairo's drawing into the bitmap before the model reads it as the
            // background.
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
        }
        model.PrepareFaces(background, scale);
        // Old surfaces are dropped only after the model has made new faces. Then one surface wraps
        // each face, in ButtonFace order, which is the order OnDraw indexes them in.
        DropFaceSurfaces();
        for (int i = 0; i < 3; ++i)
            faceSurfaces[i] = SurfaceOverBitmap(
                const_cast<Bitmap&>(model.Face(static_cast<ButtonFace>(i))), scale);
        // Remembered so OnDraw can tell when the area is drawn at another scale.
        faceScale = scale;
    }
    // Also run from the destructor. Nulling each pointer lets it run again without destroying a
    // surface twice.
    void DropFaceSurfaces() {
        for (cairo_surface_t*& s : faceSurfaces) {
            if (s) cairo_surface_destroy(s);
            s = nullptr;
        }
    }

    // ---- signals
    static gboolean OnTimer(gpointer data) {
        auto* slot = static_cast<TimerSlot*>(data);
        // Cleared before TimerFired so the slot reads as idle. If the model restarts this timer
        // from inside, StartTimer only adds a new source, and G_SOURCE_REMOVE ends the one that
        // fired.
        slot->source = 0;
        slot->owner->model.TimerFired(slot->timer);
        return G_SOURCE_REMOVE;
    }
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const int scale = DeviceScaleOf(cr);
        // A change of scale, say faces made at 1 and now drawn at 2, marks the faces stale. They
        // are remade only while the images are still held; otherwise the faces already made keep
        // being used.
        if (self->model.Prepared() && scale != self->faceScale) self->model.RemakeFaces();
        if (self->model.NeedsFaces()) self->PrepareFaces(scale);
        if (!self->model.Prepared()) return FALSE;  // no images: what lies beneath shows
        cairo_surface_t* face = self->faceSurfaces[static_cast<int>(self->model.CurrentLook())];
        cairo_set_source_surface(cr, face, 0, 0);
        cairo_paint(cr);
        return TRUE;
    }
    // Half-open test in area coordinates: on a 24-pixel-wide button, x = 24 is already outside.
    bool Inside(double px, double py) const {
        return px >= 0 && py >= 0 && px < gtk_widget_get_allocated_width(area) &&
               py < gtk_widget_get_allocated_height(area);
    }
    static gboolean OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Enter reports inside and leave reports outside. FALSE lets the event go on to other
        // handlers.
        self->model.PointerAt(event->type == GDK_ENTER_NOTIFY);
        return FALSE;
    }
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // While the button is held, GDK's implicit grab keeps sending motion here even outside the
        // area, so the position is tested on each event.
        self->model.PointerAt(self->Inside(event->x, event->y));
        return TRUE;
    }
    static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
        // A double click arrives as press, release, press, double press, release: the
        // second plain press already counts, so the double press itself is ignored.
        if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return TRUE;
        static_cast<Impl*>(data)->model.Press();
        return TRUE;
    }
    static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
        if (event->button != GDK_BUTTON_PRIMARY) return TRUE;
        auto* self = static_cast<Impl*>(data);
        // A release outside first reports the pointer out, which clears inside_ so that Release
        // does not click.
        if (!self->Inside(event->x, event->y)) self->model.PointerAt(false);
        self->model.Release();  // may delete this button
        return TRUE;
    }
    static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer data) {
        // The press ends without a click when another grab takes the pointer away. FALSE lets
        // others see the event.
        static_cast<Impl*>(data)->model.CancelPress();
        return FALSE;
    }
    static void OnDestroy(GtkWidget*, gpointer data) {
        // The container went away with the button in it.
        auto* self = static_cast<Impl*>(data);
        // The container is destroying the area. Handlers are disconnected and the pointers nulled
        // so later calls and ~Impl leave the area alone, and pending timers are stopped so no
        // timeout reaches the model afterwards.
        g_signal_handlers_disconnect_by_data(self->area, self);
        self->area = nullptr;
        self->container = nullptr;
        for (TimerSlot& slot : self->timers) self->StopTimer(slot.timer);
    }

    TouchButtonModel model;
    TimerSlot timers[kTimerCount];
    // Cairo surfaces over the model's three faces, indexed by ButtonFace; null until PrepareFaces
    // runs.
    cairo_surface_t* faceSurfaces[3] = {nullptr, nullptr, nullptr};
    int faceScale = 1;  // device pixels per pixel of the faces made
    GtkWidget* container = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* toolTip = nullptr;
    GtkWidget* toolTipLabel = nullptr;
    int commandId = 0;
    CommandHandler onCommand;
    SkinPainter painter;
    // The button's position in the container, set by SetWindowPos. It offsets the painter and is
    // reused by BringToTop.
    int x = 0, y = 0;
};

void CTouchButton::Impl::ShowToolTip(const std::string& text) {
    // Without an area there is no display or toplevel to place the tip against.
    if (!area) return;
    if (!toolTip) {
        // The popup and its label are made on first use and then kept. The provider is a
        // function-local static, so it is loaded once and shared by every button's tip.
        static GtkCssProvider* css = [] {
            GtkCssProvider* provider = gtk_css_provider_new();
            gtk_css_provider_load_from_data(provider, kToolTipCss, -1, nullptr);
            return provider;
        }();
        toolTip = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_type_hint(GTK_WINDOW(toolTip), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_window_set_resizable(GTK_WINDOW(toolTip), FALSE);
        toolTipLabel = gtk_label_new(nullptr);
        gtk_container_add(GTK_CONTAINER(toolTip), toolTipLabel);
        for (GtkWidget* w : {toolTip, toolTipLabel})
            gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        gtk_style_context_add_class(gtk_widget_get_style_context(toolTip), "qelmar-tooltip");
    }
    gtk_label_set_text(GTK_LABEL(toolTipLabel), text.c_str());
    gtk_window_set_title(GTK_WINDOW(toolTip), text.c_str());
    GtkWidget* top = gtk_widget_get_toplevel(area);
    if (GTK_IS_WINDOW(top)) gtk_window_set_transient_for(GTK_WINDOW(toolTip), GTK_WINDOW(top));
    // Shrinking to 1 x 1 lets the window take the size of the new text, even after a longer one.
    gtk_window_resize(GTK_WINDOW(toolTip), 1, 1);

    // Below the pointer, as tips are placed, and kept on the pointer's monitor.
    GdkDisplay* display = gtk_widget_get_display(area);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int px = 0, py = 0;
    gdk_device_get_position(pointer, nullptr, &px, &py);
    GtkRequisition size;
    gtk_widget_get_preferred_size(toolTip, nullptr, &size);
    GdkRectangle monitor{0, 0, 0, 0};
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_point(display, px, py), &monitor);
    // Kept on the monitor. Example: a 1920 x 1080 monitor at the origin, the pointer at (1900,
    // 1070) and a 120 x 24 tip give tx = min(1900, 1800) = 1800 and ty = 1090. That overflows the
    // bottom, so ty = 1070 - 24 - 2 = 1044.
    int tx = std::min(px, monitor.x + monitor.width - size.width);
    int ty = py + 20;
    if (ty + size.height > monitor.y + monitor.height) ty = py - size.height - 2;
    // The max keeps the tip's top-left corner on the monitor when the tip is larger than the space
    // left.
    gtk_window_move(GTK_WINDOW(toolTip), std::max(tx, monitor.x), std::max(ty, monitor.y));
    gtk_widget_show_all(toolTip);
}

CTouchButton::CTouchButton() : impl_(std::make_unique<Impl>()) {}
CTouchButton::~CTouchButton() = default;

bool CTouchButton::Create(NativeWidget container, int commandId, CommandHandler onCommand,
                          SkinPainter background) {
    auto* parent = static_cast<GtkWidget*>(container);
    // Fails when already created, or when the parent is null or is not a GtkFixed or GtkLayout,
    // the two containers that place a child at given coordinates.
    if (impl_->area || !parent || !(GTK_IS_FIXED(parent) || GTK_IS_LAYOUT(parent))) return false;
    Impl& d = *impl_;
    d.container = parent;
    d.commandId = commandId;
    d.onCommand = std::move(onCommand);
    d.painter = std::move(background);
    d.area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(d.area, FALSE);
    gtk_widget_set_no_show_all(d.area, TRUE);  // shown only through Show()
    // A drawing area receives none of these events by default. The masks are needed for the
    // crossing, motion and button signals below.
    gtk_widget_add_events(d.area, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK);
    // Every handler gets the Impl as data, which is how ~Impl and OnDestroy disconnect them all in
    // one call.
    g_signal_connect(d.area, "draw", G_CALLBACK(&Impl::OnDraw), &d);
    g_signal_connect(d.area, "enter-notify-event", G_CALLBACK(&Impl::OnCrossing), &d);
    g_signal_connect(d.area, "leave-notify-event", G_CALLBACK(&Impl::OnCrossing), &d);
    g_signal_connect(d.area, "motion-notify-event", G_CALLBACK(&Impl::OnMotion), &d);
    g_signal_connect(d.area, "button-press-event", G_CALLBACK(&Impl::OnPress), &d);
    g_signal_connect(d.area, "button-release-event", G_CALLBACK(&Impl::OnRelease), &d);
    g_signal_connect(d.area, "grab-broken-event", G_CALLBACK(&Impl::OnGrabBroken), &d);
    g_signal_connect(d.area, "destroy", G_CALLBACK(&Impl::OnDestroy), &d);
    // Placed at (0, 0) with no size request; SetWindowPos gives the real place and size.
    if (GTK_IS_FIXED(parent))
        gtk_fixed_put(GTK_FIXED(parent), d.area, 0, 0);
    else
        gtk_layout_put(GTK_LAYOUT(parent), d.area, 0, 0);
    return true;
}

bool CTouchButton::SetImages(int normalId, int hoverId, int pressedId) {
    return impl_->model.LoadImages(normalId, hoverId, pressedId);
}

void CTouchButton::SetToolTipText(const std::string& text, bool activate) {
    impl_->model.SetToolTipText(text, activate);
}

void CTouchButton::ReleaseImages() { impl_->model.ReleaseImages(); }

void CTouchButton::SetWindowPos(int x, int y, int width, int height) {
    Impl& d = *impl_;
    // Stored even before Create or after the area is gone, so the painter offset is right whenever
    // faces are made.
    d.x = x;
    d.y = y;
    if (!d.area) return;
    // Negative sizes are clamped to 0.
    gtk_widget_set_size_request(d.area, std::max(width, 0), std::max(height, 0));
    if (GTK_IS_FIXED(d.container))
        gtk_fixed_move(GTK_FIXED(d.container), d.area, x, y);
    else
        gtk_layout_move(GTK_LAYOUT(d.container), d.area, x, y);
}

void CTouchButton::Show(bool visible) {
    if (impl_->area) gtk_widget_set_visible(impl_->area, visible);
}

// False before Create and after the container has destroyed the area.
bool CTouchButton::IsVisible() const { return impl_->area && gtk_widget_get_visible(impl_->area); }

void CTouchButton::BringToTop() {
    Impl& d = *impl_;
    if (!d.area) return;
    // Containers draw their children in list order and GDK stacks their windows in
    // realisation order: put the button back as the container's last child, which does
    // both.
    g_object_ref(d.area);
    // The reference taken above keeps the area alive while it is out of the container. Without it,
    // removal could drop the last reference, destroy the area and run OnDestroy.
    gtk_container_remove(GTK_CONTAINER(d.container), d.area);
    if (GTK_IS_FIXED(d.container))
        gtk_fixed_put(GTK_FIXED(d.container), d.area, d.x, d.y);
    else
        gtk_layout_put(GTK_LAYOUT(d.container), d.area, d.x, d.y);
    g_object_unref(d.area);
}

int CTouchButton::CommandId() const { return impl_->commandId; }

NativeWidget CTouchButton::Widget() const { return impl_->area; }

}  // namespace qelmar
