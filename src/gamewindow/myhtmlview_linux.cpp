#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "browser/webengine_linux.h"
#include "gamewindow/debugout.h"
#include "gamewindow/myhtmlview.h"
#include "widgets/gtkutil_linux.h"

namespace qelmar {

namespace {

// Clicks of the top-level document only (frames have documents of their own): from the
// clicked element up to the enclosing link, whose target is reported.
constexpr char kClickChannel[] = "qelmarLinkClick";
constexpr char kClickScript[] =
    "(function () {"
    "  if (window !== window.top) return;"
    "  document.addEventListener('click', function (e) {"
    "    for (var n = e.target; n; n = n.parentNode) {"
    "      if (n.nodeType === 1 && (n.tagName === 'A' || n.tagName === 'a')) {"
    "        var h = n.getAttribute('href') === null ? '' :"
    "                (typeof n.href === 'string' ? n.href : n.getAttribute('href'));"
    "        try { window.webkit.messageHandlers.qelmarLinkClick.postMessage(String(h)); }"
    "        catch (x) {}"
    "        return;"
    "      }"
    "    }"
    "  }, false);"
    "})();";

}  // namespace

struct CMyHtmlView::Impl {
    GtkWidget* container = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* scripts = nullptr;
    bool drawn = false;      // the view has been drawn on the screen
    std::string pendingUrl;  // opened once it has
    guint pendingSource = 0;

    // The first drawing of the view: the page that was waiting for it is opened right after.
    // Later drawings are not watched.
    static gboolean OnFirstDraw(GtkWidget* widget, cairo_t*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&Impl::OnFirstDraw),
                                             data);
        self->drawn = true;
        if (!self->pendingUrl.empty() && !self->pendingSource)
            self->pendingSource = g_idle_add(&Impl::OpenPending, self);
        return FALSE;
    }
    static gboolean OpenPending(gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->pendingSource = 0;
        std::string url;
        url.swap(self->pendingUrl);
        if (self->view && !url.empty()) webkit_web_view_load_uri(self->view, url.c_str());
        return G_SOURCE_REMOVE;
    }

    static void OnLinkClick(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
        gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        std::string href = text ? text : "";
        g_free(text);
        if (href.size() > kLinkClickMaxChars) href.resize(kLinkClickMaxChars);
        DebugOutput(LinkClickLine(href));
    }

    // Right-button presses and double clicks never reach the page.
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer) {
        return event->button == GDK_BUTTON_SECONDARY;
    }
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) {
        return TRUE;
    }

    // A game page that does not load shows the launcher's own error page, whose button
    // (and the refresh) asks for the game address again. A load stopped on purpose shows
    // nothing.
    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer) {
        if (IsStoppedLoad(error)) return TRUE;
        g_log(kDebugLogDomain, G_LOG_LEVEL_MESSAGE, "game page %s did not load: %s",
              uri ? uri : "(no address)", error->message);
        ShowErrorPage(view, uri, error);
        return TRUE;
    }

    // A page's request for a new window opens in the system's web browser.
    static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && *uri && !OpensInSystemBrowser(uri)) {
            g_log(kDebugLogDomain, G_LOG_LEVEL_MESSAGE,
                  "new window not opened, not a web address: %s", uri);
        } else if (uri && *uri) {
            GError* error = nullptr;
            GdkAppLaunchContext* context =
                gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view)));
            gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
            UsePlayersGdkBackend(G_APP_LAUNCH_CONTEXT(context));
            if (!g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context), &error)) {
                g_log(kDebugLogDomain, G_LOG_LEVEL_MESSAGE, "cannot open %s: %s", uri,
                      error ? error->message : "");
                g_clear_error(&error);
            }
            g_object_unref(context);
        }
        return nullptr;
    }
};

CMyHtmlView::CMyHtmlView() : impl_(new Impl) {}

CMyHtmlView::~CMyHtmlView() {
    if (impl_->pendingSource) g_source_remove(impl_->pendingSource);
    if (impl_->view) {
        g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
        g_object_remove_weak_pointer(G_OBJECT(impl_->view),
                                     reinterpret_cast<gpointer*>(&impl_->view));
    }
    if (impl_->scripts) {
        g_signal_handlers_disconnect_by_data(impl_->scripts, impl_.get());
        g_object_unref(impl_->scripts);
    }
}

bool CMyHtmlView::Create(void* container, const Rect& rect, void* relatedView) {
    impl_->container = static_cast<GtkWidget*>(container);
    impl_->scripts = webkit_user_content_manager_new();
    g_signal_connect(impl_->scripts, "script-message-received::qelmarLinkClick",
                     G_CALLBACK(Impl::OnLinkClick), impl_.get());
    webkit_user_content_manager_register_script_message_handler(impl_->scripts, kClickChannel);
    WebKitUserScript* script =
        webkit_user_script_new(kClickScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(impl_->scripts, script);
    webkit_user_script_unref(script);

    // Related to the login page's view, the game page shares its web process (and with it
    // the login's cookies and caches).
    GObject* object;
    if (relatedView && WEBKIT_IS_WEB_VIEW(relatedView)) {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView,
                                       "settings", LauncherWebSettings(), "user-content-manager",
                                       impl_->scripts, nullptr));
    } else {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", LauncherWebSettings(),
                                       "user-content-manager", impl_->scripts, nullptr));
    }
    impl_->view = WEBKIT_WEB_VIEW(object);
    // The container owns the view; the pointer clears itself when the view goes.
    g_object_add_weak_pointer(object, reinterpret_cast<gpointer*>(&impl_->view));
    gtk_widget_set_name(GTK_WIDGET(impl_->view), "MyWebBrowser");
    g_signal_connect(impl_->view, "button-press-event", G_CALLBACK(Impl::OnButtonPress), nullptr);
    g_signal_connect(impl_->view, "context-menu", G_CALLBACK(Impl::OnContextMenu), nullptr);
    g_signal_connect(impl_->view, "create", G_CALLBACK(Impl::OnCreate), nullptr);
    g_signal_connect(impl_->view, "load-failed", G_CALLBACK(Impl::OnLoadFailed), nullptr);
    g_signal_connect(impl_->view, "draw", G_CALLBACK(Impl::OnFirstDraw), impl_.get());
    gtk_layout_put(GTK_LAYOUT(impl_->container), GTK_WIDGET(impl_->view), rect.left, rect.top);
    SetRect(rect);
    gtk_widget_show(GTK_WIDGET(impl_->view));
    return true;
}

void CMyHtmlView::Navigate(const std::string& url) {
    if (!impl_->view) return;
    // WebKit holds back the resources of a page that it did not see on the screen when the
    // load began (here often half a second before the first image is asked for): a view
    // that has not been drawn yet starts its load once it has been.
    if (!impl_->drawn) {
        impl_->pendingUrl = url;
        return;
    }
    impl_->pendingUrl.clear();
    webkit_web_view_load_uri(impl_->view, url.c_str());
}

void CMyHtmlView::Refresh() {
    if (impl_->view) webkit_web_view_reload(impl_->view);
}

void CMyHtmlView::SetRect(const Rect& rect) {
    if (!impl_->view) return;
    gtk_layout_move(GTK_LAYOUT(impl_->container), GTK_WIDGET(impl_->view), rect.left, rect.top);
    gtk_widget_set_size_request(GTK_WIDGET(impl_->view), rect.Width() > 0 ? rect.Width() : 1,
                                rect.Height() > 0 ? rect.Height() : 1);
}

void CMyHtmlView::Focus() {
    if (impl_->view) gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
}

void* CMyHtmlView::Widget() const { return impl_->view; }

}  // namespace qelmar
