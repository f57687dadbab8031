// The mask window on GTK: a borderless window kept above the game window that draws the dark
// layer, the spinner and the text, at 229/255 opacity where a compositor runs.
#include <gtk/gtk.h>

#include "install/texts.h"
#include "widgets/gtkutil_linux.h"
#include "widgets/menban.h"
#include "widgets/skin_linux.h"

namespace qelmar {

namespace {

class GtkMaskWindow : public MaskWindow, public MaskView {
public:
    explicit GtkMaskWindow(GtkWindow* owner) : model_(*this) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), TRUE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
        // It takes the keyboard while it shows: nothing under it can be used.
        gtk_widget_add_events(window_, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(gtk_true), nullptr);
        g_signal_connect(window_, "key-release-event", G_CALLBACK(gtk_true), nullptr);
        gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
        gtk_window_set_title(GTK_WINDOW(window_), text_.c_str());
        if (owner) gtk_window_set_transient_for(GTK_WINDOW(window_), owner);
        gtk_widget_set_app_paintable(window_, TRUE);
        if (gdk_screen_is_composited(gtk_widget_get_screen(window_)))
            gtk_widget_set_opacity(window_, kMaskAlpha / 255.0);
        // The mask takes the pointer so that nothing under it can be clicked.
        gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(gtk_true), nullptr);
        model_.OnInitDialog();
    }
    ~GtkMaskWindow() override { gtk_widget_destroy(window_); }

    // MaskWindow
    void SetRect(const Rect& r) override {
        rect_ = r;
        gtk_window_move(GTK_WINDOW(window_), r.left, r.top);
        gtk_window_resize(GTK_WINDOW(window_), r.Width() > 0 ? r.Width() : 1,
                          r.Height() > 0 ? r.Height() : 1);
    }
    void Show() override {
        gtk_widget_show(window_);
        SetRect(rect_);
        gdk_window_raise(gtk_widget_get_window(window_));
        gtk_window_present(GTK_WINDOW(window_));
    }
    void Hide() override { gtk_widget_hide(window_); }
    void StartTimer(int id, int periodMs) override { timers_.Start(id, periodMs); }
    void StopTimer(int id) override { timers_.Stop(id); }
    NativeWindow NativeHandle() const override { return window_; }

    // MaskView
    int ClientWidth() const override { return rect_.Width(); }
    int ClientHeight() const override { return rect_.Height(); }
    int ImageWidth(int image) const override {
        cairo_surface_t* p = Image(image, 1);
        return p ? LogicalWidth(p) : 0;
    }
    int ImageHeight(int image) const override {
        cairo_surface_t* p = Image(image, 1);
        return p ? LogicalHeight(p) : 0;
    }
    void RepaintRect(const Rect& r) override {
        if (!gtk_widget_get_realized(window_)) return;
        gtk_widget_queue_draw_area(window_, r.left, r.top, r.Width(), r.Height());
    }

private:
    // The mask's pictures, made once for each scale the mask is drawn at and kept by the
    // skin for the life of the process.
    static cairo_surface_t* Image(int id, int scale) {
        if (id < kMaskShadeImage || id > kMaskFirstFrame + 3) return nullptr;
        return PngSurface(id, scale);
    }

    static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkMaskWindow*>(data);
        const int w = gtk_widget_get_allocated_width(widget);
        const int h = gtk_widget_get_allocated_height(widget);
        const int scale = DeviceScaleOf(cr);
        // White, then the shade tiled from the top-left corner over it.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        if (cairo_surface_t* shade = Image(kMaskShadeImage, scale)) {
            cairo_set_source_surface(cr, shade, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
            cairo_paint(cr);
        }
        if (cairo_surface_t* frame = Image(self->model_.CurrentFrame(), scale)) {
            Rect r = self->model_.FrameRect(w, h);
            cairo_set_source_surface(cr, frame, r.left, r.top);
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
            cairo_fill(cr);
        }
        DrawSkinText(cr, self->text_, CMenbanDlg::TextBox(w, h), kMaskTextStyle);
        return TRUE;
    }

    CMenbanDlg model_;
    GtkWidget* window_ = nullptr;
    Rect rect_;
    const std::string text_ = LoadText(kTextCleaningCache);
    WindowTimers timers_{[this](int id) { model_.OnTimer(id); }};
};

}  // namespace

std::unique_ptr<MaskWindow> CreateMaskWindow(void* owner) {
    return std::make_unique<GtkMaskWindow>(static_cast<GtkWindow*>(owner));
}

}  // namespace qelmar
