// The game window on GTK 3: a frameless window whose GtkLayout holds the title strip (drawn
// from three images), the nine strip buttons and the game page. Geometry follows the
// launcher's own rules: "maximised" is the work area's size at the screen origin, kept by the
// window itself rather than by the window manager (which would place it at the work area's
// origin and refuse moves), full screen covers the whole screen above docks and taskbars.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/process.h"
#include "gamewindow/gameframe.h"
#include "gamewindow/gamewindowview.h"
#include "gamewindow/globalhotkeys.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/trayicon.h"
#include "gamewindow/webcache.h"
#include "install/texts.h"
#include "widgets/gtkutil_linux.h"
#include "widgets/menban.h"
#include "widgets/messagebox.h"
#include "widgets/skin_linux.h"
#include "widgets/touchbutton.h"

namespace qelmar {

namespace {

// How long the game window waits for its page to commit before it opens anyway.
constexpr guint kOpenAfterMs = 200;
// How long after the window has opened its tray icon is added.
constexpr guint kTrayIconAfterMs = 300;

class GtkGameWindow : public GameWindowView {
public:
    GtkGameWindow() : model_(*this), hotkeys_([this](int id) { model_.OnHotkey(id); }) {}
    ~GtkGameWindow() override {
        if (openTimeout_) g_source_remove(openTimeout_);
        ForgetTrayIcon();
        mask_.reset();
        buttons_.clear();
        if (window_) gtk_widget_destroy(window_);
    }

    // Builds the window, hidden: the strip, its buttons, the page's view (related to
    // `relatedView`) and the mask. Done ahead while the player is on the login page, so that
    // the game page's load meets an idle launcher.
    void Build(void* relatedView) {
        relatedView_ = relatedView;
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), LoadText(kTextDisplayName).c_str());
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window_), kRestoredWidth, kRestoredHeight);
        gtk_widget_set_name(window_, "qelmar-game");
        SetEmbeddedWindowIcon(window_, kGameIconId);
        g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
        g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);

        layout_ = gtk_layout_new(nullptr, nullptr);
        gtk_widget_add_events(
            layout_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
        g_signal_connect(layout_, "draw", G_CALLBACK(OnDrawStrip), this);
        g_signal_connect(layout_, "button-press-event", G_CALLBACK(OnStripPress), this);
        g_signal_connect(layout_, "button-release-event", G_CALLBACK(OnStripRelease), this);
        g_signal_connect(layout_, "motion-notify-event", G_CALLBACK(OnStripMotion), this);
        gtk_container_add(GTK_CONTAINER(window_), layout_);

        for (const auto& spec : TitleButtons()) {
            auto button = std::make_unique<CTouchButton>();
            button->Create(
                layout_, spec.id, [this](int id) { model_.OnButton(id); },
                [this](PaintContext cr) { PaintStrip(static_cast<cairo_t*>(cr)); });
            button->SetImages(spec.normal, spec.hover, spec.pressed);
            button->SetToolTipText(spec.toolTip);
            gtk_widget_set_name(GTK_WIDGET(button->Widget()),
                                ("button" + std::to_string(spec.id)).c_str());
            button->Show(true);
            buttons_[spec.id] = std::move(button);
        }
        view_.Create(layout_, Rect{0, kTitleStripHeight, kRestoredWidth, kRestoredHeight},
                     relatedView);
        mask_ = CreateMaskWindow(window_);
        gtk_widget_show_all(layout_);
    }
    bool BuiltFor(void* relatedView) const { return window_ && relatedView_ == relatedView; }

    // Runs the window with the game page until the player quits. The page is asked for
    // first; the window shows once it has committed (or after a moment), so that the
    // launcher's own work of showing it does not hold up the page's request and response.
    void Run(const std::string& gameAddress) {
        gameAddress_ = gameAddress;
        if (view_.LoadAhead(gameAddress, relatedView_, [this] { Open(); }))
            openTimeout_ = g_timeout_add(kOpenAfterMs, &OnOpenTimeout, this);
        else
            Open();
        gtk_main();
    }

    // ---------------------------------------------------------------- GameWindowView
    void Maximise() override {
        if (minimised_) Deiconify();
        zoomed_ = true;
        Place(WorkArea(), false);
    }
    void Restore() override {
        if (minimised_) {
            Deiconify();
            return;
        }
        zoomed_ = false;
        Place(restored_, false);
    }
    void Minimise() override {
        minimised_ = true;
        gtk_window_iconify(GTK_WINDOW(window_));
    }
    bool IsZoomed() const override { return zoomed_; }
    bool IsMinimised() const override { return minimised_; }
    bool IsVisible() const override { return gtk_widget_get_visible(window_); }
    // The X input focus is in this window or in one it owns. (GTK's own notion of the active
    // window is off while a hotkey's grab is active, which is exactly when it is asked.)
    bool IsActive() const override {
        if (!IsVisible() || !gtk_widget_get_realized(window_)) return false;
        Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(window_));
        // The window manager's active window when it names one, else the input focus.
        Window focus = ActiveWindowOfWindowManager(display);
        if (focus == None) {
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
        }
        if (focus == None || focus == PointerRoot) return false;
        // Climb to the top-level window under the root.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        for (Window w = focus; w;) {
            if (IsOwnTopLevel(w)) return true;
            if (!XQueryTree(display, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            w = parent;
        }
        return false;
    }
    static Window ActiveWindowOfWindowManager(Display* display) {
        Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
        if (property == None) return None;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window active = None;
        if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return active;
    }
    bool IsOwnTopLevel(Window xid) const {
        GList* all = gtk_window_list_toplevels();
        bool own = false;
        for (GList* l = all; l; l = l->next) {
            GtkWidget* w = GTK_WIDGET(l->data);
            GdkWindow* gw = gtk_widget_get_window(w);
            if (!gw || GDK_WINDOW_XID(gw) != xid) continue;
            // The mask holds the keyboard while it shows: under it the window is not active.
            own = w == window_ ||
                  (gtk_window_get_transient_for(GTK_WINDOW(w)) == GTK_WINDOW(window_) &&
                   !(mask_ && w == mask_->NativeHandle()));
        }
        g_list_free(all);
        return own;
    }
    void Show() override {
        if (IsVisible()) return;
        if (minimised_) gtk_window_iconify(GTK_WINDOW(window_));
        gtk_widget_show(window_);
        ApplyGeometry();
    }
    void Hide() override { gtk_widget_hide(window_); }
    void BringToFront() override {
        if (!IsVisible() || minimised_) return;  // a minimised window stays minimised
        guint32 time = gtk_get_current_event_time();
        GdkWindow* gw = gtk_widget_get_window(window_);
        if (time == GDK_CURRENT_TIME && gw) time = gdk_x11_get_server_time(gw);
        gtk_window_present_with_time(GTK_WINDOW(window_), time);
    }

    Rect ScreenRect() const override {
        GdkRectangle g = MonitorGeometry(false);
        return Rect{g.x, g.y, g.x + g.width, g.y + g.height};
    }
    Rect WorkArea() const override {
        GdkRectangle g = MonitorGeometry(true);
        return Rect{g.x, g.y, g.x + g.width, g.y + g.height};
    }
    Rect WindowRect() const override { return rect_; }
    void SetWindowRect(const Rect& r) override { Place(r, false); }
    void CoverScreen(const Rect& screen) override { Place(screen, true); }
    void SetViewRect(const Rect& r) override { view_.SetRect(r); }
    void PlaceButton(int id, const Rect& r) override {
        auto it = buttons_.find(id);
        if (it == buttons_.end()) return;
        it->second->SetWindowPos(r.left, r.top, r.Width(), r.Height());
    }
    void ShowButton(int id, bool show) override {
        auto it = buttons_.find(id);
        if (it != buttons_.end()) it->second->Show(show);
    }
    void Invalidate() override { gtk_widget_queue_draw(window_); }
    void RepaintNow() override { gtk_widget_queue_draw(window_); }

    void FocusView() override { view_.Focus(); }
    void FocusWindow() override { gtk_window_set_focus(GTK_WINDOW(window_), nullptr); }
    // The window follows the pointer while the pressed button is held, once the pointer has
    // moved past the drag threshold (so that a click or a double click on the strip stays a
    // click). The window moves itself: it works the same with or without a window manager.
    void StartDrag() override {
        if (!pressButton_) return;
        dragButton_ = pressButton_;
        dragX_ = pressX_;
        dragY_ = pressY_;
        dragOrigin_ = rect_;
        dragging_ = false;
    }
    void StartTimer(int id, int periodMs) override { timers_.Start(id, periodMs); }
    void StopTimer(int id) override { timers_.Stop(id); }

    void NavigateView(const std::string& url) override { view_.Navigate(url); }
    void RefreshView() override { view_.Refresh(); }

    int Ask(const std::string& caption, const std::string& text) override {
        CCustomMessageBox box(window_);
        box.SetText(caption, text);
        return box.DoModal();
    }
    void ShowTrayMenu(int x, int y) override {
        CTrayIcon::ShowMenu(window_, x, y, [this](int command) { model_.OnCommand(command); });
    }
    void RemoveTrayIcon() override { ForgetTrayIcon(); }
    void Quit() override { gtk_main_quit(); }
    bool StartNewLauncher() override { return StartProcess(RunningProgramPath(), {}); }
    void ExitProcessNow() override {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    void StartCacheCleaningWorker() override {
        StartWebCacheCleaning(view_.Widget(), [this] { model_.OnCommand(kCmdCleaningDone); });
    }
    MaskWindow& Mask() override { return *mask_; }
    HotkeyTarget& Hotkeys() override { return hotkeys_; }

private:
    GdkRectangle MonitorGeometry(bool workArea) const {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle g{0, 0, kRestoredWidth, kRestoredHeight};
        if (!monitor) return g;
        if (workArea)
            gdk_monitor_get_workarea(monitor, &g);
        else
            gdk_monitor_get_geometry(monitor, &g);
        return g;
    }

    // Places the window and remembers it; a window that is neither zoomed nor minimised keeps
    // the rectangle as its restored placement.
    void Place(const Rect& r, bool coverScreen) {
        rect_ = r;
        if (!zoomed_ && !minimised_ && !coverScreen) restored_ = r;
        if (coverScreen != fullScreen_) {
            fullScreen_ = coverScreen;
            if (coverScreen)
                gtk_window_fullscreen(GTK_WINDOW(window_));
            else
                gtk_window_unfullscreen(GTK_WINDOW(window_));
        }
        ApplyGeometry();
    }
    void ApplyGeometry() {
        gtk_window_move(GTK_WINDOW(window_), rect_.left, rect_.top);
        gtk_window_resize(GTK_WINDOW(window_), rect_.Width() > 0 ? rect_.Width() : 1,
                          rect_.Height() > 0 ? rect_.Height() : 1);
        gtk_widget_queue_draw(layout_);
    }
    void Deiconify() {
        selfRestore_ = true;
        minimised_ = false;
        gtk_window_deiconify(GTK_WINDOW(window_));
    }

    void Open() {
        if (opened_) return;
        opened_ = true;
        if (openTimeout_) g_source_remove(openTimeout_);
        openTimeout_ = 0;
        model_.OnInitDialog(gameAddress_);
        gtk_widget_show(window_);
        ApplyGeometry();
        view_.Focus();
        // The tray icon (its picture, the tray's embedding) comes a moment later, when the
        // page no longer needs the processor.
        traySource_ = g_timeout_add(kTrayIconAfterMs, &AddTrayIcon, this);
    }
    static gboolean AddTrayIcon(gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        self->traySource_ = 0;
        self->tray_.AddTrayIcon(LoadText(kTextDisplayName), self->window_,
                                [self](TrayMouse e, int x, int y) {
                                    self->model_.OnTrayNotify(e, x, y);
                                });
        return G_SOURCE_REMOVE;
    }
    // A tray icon not added yet is not added any more.
    void ForgetTrayIcon() {
        if (traySource_) g_source_remove(traySource_);
        traySource_ = 0;
        tray_.RemoveTrayIcon();
    }
    static gboolean OnOpenTimeout(gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        self->openTimeout_ = 0;
        self->Open();
        return G_SOURCE_REMOVE;
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<GtkGameWindow*>(data)->model_.OnCloseRequest();
        return TRUE;  // the window itself is never closed here
    }
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        if (!(e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
        bool iconified = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
        if (iconified) {
            self->minimised_ = true;
        } else if (self->selfRestore_) {
            self->selfRestore_ = false;
            self->minimised_ = false;
        } else if (self->minimised_) {
            // Restored by the taskbar or the window manager.
            self->model_.OnPlatformRestore();
            self->minimised_ = false;
        }
        return FALSE;
    }
    static gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
        static_cast<GtkGameWindow*>(data)->model_.OnActivate(false);
        return FALSE;
    }
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        std::uint32_t vk = VirtualKeyForKeysym(gdk_keyval_to_upper(e->keyval));
        return self->model_.PreTranslateKeyDown(vk, HotkeyModifiersForX(e->state)) ? TRUE : FALSE;
    }
    static gboolean OnDrawStrip(GtkWidget*, cairo_t* cr, gpointer data) {
        static_cast<GtkGameWindow*>(data)->PaintStrip(cr);
        return FALSE;  // then the buttons and the page
    }
    // The title strip in the layout's coordinates: each piece tiled from its own left edge,
    // from pictures made for the scale of what `cr` draws on.
    void PaintStrip(cairo_t* cr) {
        const int width = rect_.Width();
        const int scale = DeviceScaleOf(cr);
        cairo_surface_t* images[] = {PngSurface(kStripLeftImage, scale),
                                     PngSurface(kStripMiddleImage, scale),
                                     PngSurface(kStripRightImage, scale)};
        auto widthOf = [](cairo_surface_t* s) { return s ? LogicalWidth(s) : 0; };
        for (const StripPiece& piece :
             TitleStripPlan(width, model_.m_bFullScreen, widthOf(images[0]), widthOf(images[1]),
                            widthOf(images[2]))) {
            cairo_surface_t* s = piece.image == kStripLeftImage     ? images[0]
                                 : piece.image == kStripMiddleImage ? images[1]
                                                                    : images[2];
            if (!s) continue;
            cairo_save(cr);
            cairo_set_source_surface(cr, s, piece.x, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
            cairo_rectangle(cr, piece.x, 0, piece.width, LogicalHeight(s));
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    static gboolean OnStripPress(GtkWidget*, GdkEventButton* e, gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        if (e->button != GDK_BUTTON_PRIMARY || e->y >= kTitleStripHeight) return FALSE;
        if (e->type == GDK_2BUTTON_PRESS) {
            self->model_.OnStripDoubleClick();
        } else if (e->type == GDK_BUTTON_PRESS) {
            self->dragButton_ = 0;
            self->pressButton_ = static_cast<int>(e->button);
            self->pressX_ = static_cast<int>(e->x_root);
            self->pressY_ = static_cast<int>(e->y_root);
            self->model_.OnStripMouseDown();
            self->pressButton_ = 0;
        }
        return TRUE;
    }
    static gboolean OnStripRelease(GtkWidget*, GdkEventButton*, gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        self->dragButton_ = 0;
        self->dragging_ = false;
        return FALSE;
    }
    static gboolean OnStripMotion(GtkWidget* widget, GdkEventMotion* e, gpointer data) {
        auto* self = static_cast<GtkGameWindow*>(data);
        if (!self->dragButton_ || !(e->state & GDK_BUTTON1_MASK)) return FALSE;
        const int x = static_cast<int>(e->x_root), y = static_cast<int>(e->y_root);
        if (!self->dragging_ && !gtk_drag_check_threshold(widget, self->dragX_, self->dragY_, x, y))
            return TRUE;
        self->dragging_ = true;
        const Rect& from = self->dragOrigin_;
        self->Place(RectAt(from.left + x - self->dragX_, from.top + y - self->dragY_, from.Width(),
                           from.Height()),
                    false);
        return TRUE;
    }

    COstrel_ZrDlg model_;
    GlobalHotkeys hotkeys_;
    CTrayIcon tray_;
    CMyHtmlView view_;
    std::unique_ptr<MaskWindow> mask_;
    std::map<int, std::unique_ptr<CTouchButton>> buttons_;
    WindowTimers timers_{[this](int id) { model_.OnTimer(id); }};
    GtkWidget* window_ = nullptr;
    GtkWidget* layout_ = nullptr;
    void* relatedView_ = nullptr;
    std::string gameAddress_;
    bool opened_ = false;
    guint openTimeout_ = 0;
    guint traySource_ = 0;

    Rect rect_{0, 0, kRestoredWidth, kRestoredHeight};
    Rect restored_{0, 0, kRestoredWidth, kRestoredHeight};
    bool zoomed_ = false, minimised_ = false, fullScreen_ = false;
    bool selfRestore_ = false;
    int pressButton_ = 0, pressX_ = 0, pressY_ = 0;  // the press being handled
    int dragButton_ = 0, dragX_ = 0, dragY_ = 0;     // a drag: its button and press point
    Rect dragOrigin_;                                // the window when the drag began
    bool dragging_ = false;                          // past the threshold
};

}  // namespace

namespace {
// Built during the login; left alone (like the login window) if the player never logs in.
GtkGameWindow* g_builtAhead = nullptr;
}  // namespace

void PrepareGameWindowView(void* relatedWebView) {
    if (g_builtAhead) return;
    g_builtAhead = new GtkGameWindow;
    g_builtAhead->Build(relatedWebView);
}

void RunGameWindowView(const std::string& gameAddress, void* relatedWebView) {
    std::unique_ptr<GtkGameWindow> window(g_builtAhead);
    g_builtAhead = nullptr;
    if (!window || !window->BuiltFor(relatedWebView)) {
        window = std::make_unique<GtkGameWindow>();
        window->Build(relatedWebView);
    }
    window->Run(gameAddress);
}

}  // namespace qelmar
