// The login window on GTK: a frameless, shaped GtkWindow whose child GtkFixed holds the page
// and the two buttons; the background picture and the version are drawn on the window.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/resources.h"
#include "login/colourkey.h"
#include "login/logindialog.h"
#include "login/loginwindow.h"
#include "widgets/gtkutil_linux.h"
#include "widgets/messagebox.h"
#include "widgets/skin_linux.h"
#include "widgets/touchbutton.h"

namespace qelmar {

namespace {

// Work for the time the player spends on the login page: run once, a moment after the
// page's first document has completed (and with it the update), not while it loads. The
// player needs longer than the moment to fill in the form; the page has long been drawn.
void (*g_whileOnPage)(void* pageView) = nullptr;
constexpr guint kWhileOnPageDelayMs = 250;

// The virtual-key code the window's key rules speak of.
std::uint32_t VirtualKeyOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_KP_Tab:
            return kVkTab;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return kVkReturn;
        case GDK_KEY_Escape:
            return kVkEscape;
        default:
            break;
    }
    guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z)
        return 'A' + static_cast<std::uint32_t>(upper - GDK_KEY_A);
    return 0;
}

class GtkLoginView : public LoginView {
public:
    GtkLoginView() {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
        gtk_widget_set_app_paintable(m_window, TRUE);
        gtk_widget_add_events(m_window, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
        m_fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
        SetEmbeddedWindowIcon(m_window, 273);  // the launcher's icon
        g_signal_connect(m_window, "draw", G_CALLBACK(OnDraw), this);
        g_signal_connect(m_window, "button-press-event", G_CALLBACK(OnSurfacePress), this);
        g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPress), this);
        g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
        g_signal_connect(m_fixed, "size-allocate", G_CALLBACK(OnLayoutChanged), this);
        g_signal_connect(m_window, "notify::scale-factor", G_CALLBACK(OnScaleChanged), this);
    }

    ~GtkLoginView() override {
        if (m_backgroundSurface) cairo_surface_destroy(m_backgroundSurface);
        if (m_background) g_object_unref(m_background);
        if (m_keyArea) cairo_region_destroy(m_keyArea);
        if (m_shape) cairo_region_destroy(m_shape);
    }

    void Attach(COstrelLogin* model) { m_model = model; }

    // After the window's initialisation: hook the page's presses, show, and wait for the end.
    int RunModal() {
        gulong pageLoads = 0;
        WebFormLogin* site = m_model->Site();
        if (site) {
            if (GtkWidget* page = static_cast<GtkWidget*>(site->FindIEServerWindow()))
                g_signal_connect(page, "button-press-event", G_CALLBACK(OnPagePress), this);
            if (g_whileOnPage && site->GetWebBrowser2())
                pageLoads = g_signal_connect(site->GetWebBrowser2(), "load-changed",
                                             G_CALLBACK(OnPageLoadChanged), this);
        }
        gtk_widget_show_all(m_window);
        m_loop = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(m_loop);
        g_main_loop_unref(m_loop);
        m_loop = nullptr;
        if (pageLoads) g_signal_handler_disconnect(site->GetWebBrowser2(), pageLoads);
        if (m_whileOnPageSource) g_source_remove(m_whileOnPageSource);
        m_whileOnPageSource = 0;
        return m_result;
    }

    // LoginView
    NativeWindow Handle() override { return m_window; }

    void SetTitle(const std::string& title) override {
        gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    }

    void SetColourKeyAndAlpha(std::uint32_t key, int alpha) override {
        m_key = key;
        m_hasKey = true;
        // Whole-window opacity needs a compositing manager; without one it would do nothing.
        if (gdk_screen_is_composited(gtk_widget_get_screen(m_window)))
            gtk_widget_set_opacity(m_window, alpha / 255.0);
        UpdateShape();
    }

    void SetClientSize(int width, int height) override {
        m_width = width;
        m_height = height;
        gtk_widget_set_size_request(m_fixed, width, height);
        // A fixed size by hints rather than by "not resizable", which would size the window
        // to what its children would like (the page asks for its whole document's height).
        GdkGeometry hints{};
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        gtk_window_set_geometry_hints(
            GTK_WINDOW(m_window), nullptr, &hints,
            static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
        gtk_window_resize(GTK_WINDOW(m_window), width, height);
    }

    void SetBackgroundBitmap(int id) override {
        if (m_background) g_object_unref(m_background);
        m_background = LoadEmbeddedPixbuf("BMP", id);
        if (m_backgroundSurface) cairo_surface_destroy(m_backgroundSurface);
        m_backgroundSurface = nullptr;
        if (m_keyArea) cairo_region_destroy(m_keyArea);
        m_keyArea = nullptr;
        UpdateShape();
        gtk_widget_queue_draw(m_window);
    }

    Rect ClientRect() override { return Rect{0, 0, m_width, m_height}; }

    void PlaceButton(const LoginButton& button) override {
        std::unique_ptr<CTouchButton>& slot = m_buttons[button.id];
        if (!slot) {
            slot = std::make_unique<CTouchButton>();
            slot->Create(
                m_fixed, button.id,
                [this](int id) {
                    if (m_model) m_model->OnCommand(id);
                },
                [this](PaintContext cr) { PaintBackground(static_cast<cairo_t*>(cr)); });
        }
        slot->SetWindowPos(button.rect.left, button.rect.top, button.rect.Width(),
                           button.rect.Height());
        slot->SetImages(button.normalImage, button.hoverImage, button.pressedImage);
        slot->Show(true);
        slot->BringToTop();  // above the page where they overlap
    }

    void ReleaseButtonImages(int id) override {
        auto it = m_buttons.find(id);
        if (it != m_buttons.end()) it->second->ReleaseImages();
    }

    void Minimise() override { gtk_window_iconify(GTK_WINDOW(m_window)); }

    int Ask(const std::string& caption, const std::string& text) override {
        CCustomMessageBox box(m_window);
        box.SetText(caption, text);
        return box.DoModal();
    }

    void BeginDrag() override {
        if (!m_press) return;
        gtk_window_begin_move_drag(GTK_WINDOW(m_window), static_cast<gint>(m_press->button),
                                   static_cast<gint>(m_press->x_root),
                                   static_cast<gint>(m_press->y_root), m_press->time);
    }

    void EndDialog(int result) override {
        m_result = result;
        gtk_widget_hide(m_window);
        if (m_loop) g_main_loop_quit(m_loop);
    }

    void EndProcess(int exitCode) override {
        std::fflush(nullptr);
        std::exit(exitCode);
    }

private:
    static void OnPageLoadChanged(WebKitWebView* page, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        if (event != WEBKIT_LOAD_FINISHED || self->m_whileOnPageSource || self->m_whileOnPageDone)
            return;
        self->m_whileOnPageDone = true;
        self->m_page = page;
        self->m_whileOnPageSource = g_timeout_add(kWhileOnPageDelayMs, &RunWhileOnPage, self);
    }
    static gboolean RunWhileOnPage(gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        self->m_whileOnPageSource = 0;
        if (g_whileOnPage && self->m_page) g_whileOnPage(self->m_page);
        return G_SOURCE_REMOVE;
    }

    // The background picture, made once for the scale of the screen (each pixel a block of
    // device pixels, so that a key-coloured pixel stays exactly inside the shape's hole).
    void PaintBackground(cairo_t* cr) {
        if (!m_background) return;
        const int scale = DeviceScaleOf(cr);
        if (!m_backgroundSurface || scale != m_backgroundScale) {
            if (m_backgroundSurface) cairo_surface_destroy(m_backgroundSurface);
            m_backgroundSurface = PixbufSurface(m_background, scale);
            m_backgroundScale = scale;
        }
        if (!m_backgroundSurface) return;
        cairo_set_source_surface(cr, m_backgroundSurface, 0, 0);
        cairo_paint(cr);
    }

    // See-through and click-through where the background is the key colour, except where a
    // visible child (the page, a button) covers it. The region is in logical pixels: GDK
    // enlarges it to the window's device pixels.
    void UpdateShape() {
        if (!m_hasKey || !m_background) return;
        if (!m_keyArea) {
            m_keyArea = cairo_region_create();
            const auto rects = OpaqueArea(
                gdk_pixbuf_read_pixels(m_background), gdk_pixbuf_get_width(m_background),
                gdk_pixbuf_get_height(m_background), gdk_pixbuf_get_rowstride(m_background),
                gdk_pixbuf_get_n_channels(m_background), m_key);
            for (const Rect& r : rects) {
                cairo_rectangle_int_t cr{r.left, r.top, r.Width(), r.Height()};
                cairo_region_union_rectangle(m_keyArea, &cr);
            }
        }
        cairo_region_t* shape = cairo_region_copy(m_keyArea);
        GList* children = gtk_container_get_children(GTK_CONTAINER(m_fixed));
        for (GList* c = children; c; c = c->next) {
            GtkWidget* child = GTK_WIDGET(c->data);
            if (!gtk_widget_get_visible(child)) continue;
            int x = 0, y = 0;
            gtk_container_child_get(GTK_CONTAINER(m_fixed), child, "x", &x, "y", &y, nullptr);
            int w = 0, h = 0;
            gtk_widget_get_size_request(child, &w, &h);
            if (w <= 0 || h <= 0) continue;
            cairo_rectangle_int_t cr{x, y, w, h};
            cairo_region_union_rectangle(shape, &cr);
        }
        g_list_free(children);
        if (!m_shape || !cairo_region_equal(shape, m_shape)) {
            gtk_widget_shape_combine_region(m_window, shape);
            gtk_widget_input_shape_combine_region(m_window, shape);
            if (m_shape) cairo_region_destroy(m_shape);
            m_shape = shape;
        } else {
            cairo_region_destroy(shape);
        }
    }

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        self->PaintBackground(cr);
        if (self->m_model) {
            // The version of the running program does not change: read it once.
            if (!self->m_version)
                self->m_version.reset(new LoginLabel(self->m_model->VersionLabel()));
            self->DrawLabel(cr, *self->m_version);
        }
        return FALSE;  // then the page and the buttons
    }

    void DrawLabel(cairo_t* cr, const LoginLabel& label) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string(label.font.c_str());
        pango_font_description_set_absolute_size(font, label.pixelSize * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, label.text.c_str(), -1);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        pango_layout_set_width(layout, label.layout.Width() * PANGO_SCALE);
        pango_layout_set_height(layout, label.layout.Height() * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        cairo_save(cr);
        cairo_rectangle(cr, label.layout.left, label.layout.top, label.layout.Width(),
                        label.layout.Height());
        cairo_clip(cr);
        cairo_set_source_rgb(cr, ((label.colour >> 16) & 0xFF) / 255.0,
                             ((label.colour >> 8) & 0xFF) / 255.0, (label.colour & 0xFF) / 255.0);
        cairo_move_to(cr, label.layout.left, label.layout.top);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
        g_object_unref(layout);
    }

    // A press on the window's own surface (not the page or a button) drags the window.
    static gboolean OnSurfacePress(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !self->m_model) return FALSE;
        return self->Press(event, static_cast<int>(event->x), static_cast<int>(event->y), true);
    }

    // A press on the page drags the window when it falls in the window's top band.
    static gboolean OnPagePress(GtkWidget* page, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        if (event->type != GDK_BUTTON_PRESS || event->button != 1 || !self->m_model) return FALSE;
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(page, self->m_window, static_cast<int>(event->x),
                                         static_cast<int>(event->y), &x, &y);
        return self->Press(event, x, y, false);
    }

    gboolean Press(GdkEventButton* event, int x, int y, bool onOwnSurface) {
        m_press = event;
        const bool dragged = m_model->OnLeftButtonDown(x, y, onOwnSurface);
        m_press = nullptr;
        return dragged ? TRUE : FALSE;
    }

    // The page gets the keys; the window's own key handling (focus moves, default and cancel
    // buttons) never runs, so Enter and Escape cannot close it.
    static gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        GtkWidget* page = nullptr;
        if (self->m_model && self->m_model->Site())
            page = static_cast<GtkWidget*>(self->m_model->Site()->FindIEServerWindow());
        const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
        const LoginKeyRoute route = COstrelLogin::RouteKey(VirtualKeyOf(event->keyval), ctrl);
        if (route == LoginKeyRoute::ToPage) {
            if (!page || !gtk_widget_get_visible(page)) return FALSE;
            if (!gtk_widget_has_focus(page)) gtk_widget_grab_focus(page);
        }
        gtk_window_propagate_key_event(GTK_WINDOW(window), event);
        return TRUE;
    }

    static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        if (self->m_model) self->m_model->OnSysClose();
        return TRUE;
    }

    static void OnLayoutChanged(GtkWidget*, GdkRectangle*, gpointer data) {
        static_cast<GtkLoginView*>(data)->UpdateShape();
    }

    // When the screen's scale changes GDK brings the window's outline to the new scale but
    // leaves its input shape in the old device pixels: set both again. (The pictures follow
    // at the next paint.)
    static void OnScaleChanged(GObject*, GParamSpec*, gpointer data) {
        auto* self = static_cast<GtkLoginView*>(data);
        if (self->m_shape) cairo_region_destroy(self->m_shape);
        self->m_shape = nullptr;
        self->UpdateShape();
    }

    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    GdkPixbuf* m_background = nullptr;
    cairo_surface_t* m_backgroundSurface = nullptr;  // m_background as painted
    int m_backgroundScale = 1;
    cairo_region_t* m_keyArea = nullptr;  // what the background keeps
    cairo_region_t* m_shape = nullptr;    // what the window shows now
    std::uint32_t m_key = 0;
    bool m_hasKey = false;
    int m_width = 0;
    int m_height = 0;
    std::map<int, std::unique_ptr<CTouchButton>> m_buttons;
    COstrelLogin* m_model = nullptr;
    GdkEventButton* m_press = nullptr;
    std::unique_ptr<LoginLabel> m_version;
    GMainLoop* m_loop = nullptr;
    int m_result = 0;
    WebKitWebView* m_page = nullptr;
    guint m_whileOnPageSource = 0;
    bool m_whileOnPageDone = false;
};

}  // namespace

LoginOutcome RunLoginWindow(void (*whileOnPage)(void* pageView)) {
    if (!gdk_display_get_default()) return LoginOutcome{};
    g_whileOnPage = whileOnPage;
    return RunLoginWindowOn<GtkLoginView>();
}

}  // namespace qelmar
