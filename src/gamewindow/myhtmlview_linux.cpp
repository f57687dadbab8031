#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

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
    std::string aheadUrl;     // loading since before the window asked for it
    std::function<void()> onCommitted;
    bool loading = false;     // a page is on its way and has not committed yet
    bool committed = false;   // a page has committed (or a load has ended)
    bool revealed = false;    // the view is shown in its window
    bool wantsFocus = false;  // focus asked for while it was not

    // Makes the view, holding a reference of its own until a container takes it.
    void Make(void* relatedView);

    // The view stays out of sight until its first page has committed (or its load has
    // ended, the error page's included): WebKit makes the first drawing of a newly visible
    // view wait for the web process, which cannot answer while the page's response waits
    // for the launcher's decision, and the page lost half a second when that happened.
    void Reveal() {
        if (revealed || !view || !container) return;
        revealed = true;
        gtk_widget_show(GTK_WIDGET(view));
        if (wantsFocus) gtk_widget_grab_focus(GTK_WIDGET(view));
        wantsFocus = false;
    }
    void Load(const std::string& url) {
        loading = true;  // before WebKit says so: the view may be placed in a moment
        webkit_web_view_load_uri(view, url.c_str());
    }
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            self->loading = true;
        } else if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
            self->loading = false;
            self->committed = true;
            self->Reveal();
            if (std::function<void()> then = std::move(self->onCommitted)) {
                self->onCommitted = nullptr;
                then();
            }
        }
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
    if (impl_->view) {
        g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
        g_object_remove_weak_pointer(G_OBJECT(impl_->view),
                                     reinterpret_cast<gpointer*>(&impl_->view));
    }
    if (impl_->view && !impl_->container) {  // made ahead and never placed
        GtkWidget* view = GTK_WIDGET(impl_->view);
        gtk_widget_destroy(view);
        g_object_unref(view);
    }
    if (impl_->scripts) {
        g_signal_handlers_disconnect_by_data(impl_->scripts, impl_.get());
        g_object_unref(impl_->scripts);
    }
}

void CMyHtmlView::Impl::Make(void* relatedView) {
    scripts = webkit_user_content_manager_new();
    g_signal_connect(scripts, "script-message-received::qelmarLinkClick",
                     G_CALLBACK(Impl::OnLinkClick), this);
    webkit_user_content_manager_register_script_message_handler(scripts, kClickChannel);
    WebKitUserScript* script =
        webkit_user_script_new(kClickScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);

    // Related to the login page's view, the game page shares its web process (and with it
    // the login's cookies and caches).
    GObject* object;
    if (relatedView && WEBKIT_IS_WEB_VIEW(relatedView)) {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedView,
                                       "settings", LauncherWebSettings(), "user-content-manager",
                                       scripts, nullptr));
    } else {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", LauncherWebSettings(),
                                       "user-content-manager", scripts, nullptr));
    }
    view = WEBKIT_WEB_VIEW(object);
    // Held until a container owns it; the pointer clears itself when the view goes.
    g_object_ref_sink(object);
    g_object_add_weak_pointer(object, reinterpret_cast<gpointer*>(&view));
    gtk_widget_set_name(GTK_WIDGET(view), "MyWebBrowser");
    g_signal_connect(view, "button-press-event", G_CALLBACK(Impl::OnButtonPress), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(Impl::OnContextMenu), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(Impl::OnCreate), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(Impl::OnLoadFailed), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(Impl::OnLoadChanged), this);
}

bool CMyHtmlView::LoadAhead(const std::string& url, void* relatedView,
                            std::function<void()> onCommitted) {
    if (url.empty()) return false;
    if (!impl_->view) impl_->Make(relatedView);
    impl_->aheadUrl = url;
    impl_->onCommitted = std::move(onCommitted);
    impl_->Load(url);
    return true;
}

bool CMyHtmlView::Create(void* container, const Rect& rect, void* relatedView) {
    if (impl_->container) return impl_->view != nullptr;
    if (!impl_->view) impl_->Make(relatedView);
    impl_->container = static_cast<GtkWidget*>(container);
    gtk_layout_put(GTK_LAYOUT(impl_->container), GTK_WIDGET(impl_->view), rect.left, rect.top);
    g_object_unref(impl_->view);  // the container's now
    SetRect(rect);
    gtk_widget_set_no_show_all(GTK_WIDGET(impl_->view), TRUE);
    if (impl_->committed) impl_->Reveal();
    // WebKit makes the page in the web process on first use; a script that does nothing has
    // it made now rather than when the game page is asked for (and adds no history entry).
    if (!impl_->loading)
        webkit_web_view_evaluate_javascript(impl_->view, "void 0", -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    return true;
}

void CMyHtmlView::Navigate(const std::string& url) {
    if (!impl_->view) return;
    // The address loading ahead is not asked for again.
    const bool ahead = !impl_->aheadUrl.empty() && url == impl_->aheadUrl;
    impl_->aheadUrl.clear();
    if (ahead) return;
    impl_->Load(url);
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
    if (!impl_->view) return;
    if (impl_->revealed)
        gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
    else
        impl_->wantsFocus = true;
}

void* CMyHtmlView::Widget() const { return impl_->view; }

}  // namespace qelmar
