#define G_LOG_DOMAIN "qelmar"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>

#include "browser/webbrowser.h"
#include "browser/webengine_linux.h"

namespace qelmar {

namespace {

// Frames report their load event through this channel, so that each completed document
// of a frame is reported like the page's own (WebKit signals only the top page's loads).
constexpr char kFrameLoadedChannel[] = "qelmarFrameLoaded";
constexpr char kFrameLoadedScript[] =
    "(function () {"
    "  if (window === window.top) return;"
    "  window.addEventListener('load', function () {"
    "    try {"
    "      window.webkit.messageHandlers.qelmarFrameLoaded.postMessage(String(location.href));"
    "    } catch (e) {}"
    "  });"
    "})();";

WebKitSettings* g_settings = nullptr;

}  // namespace

WebKitSettings* LauncherWebSettings() {
    if (!g_settings) g_settings = webkit_settings_new();
    return g_settings;
}

void SetWebHardwareAccelerationNever() {
    if (!g_settings) {
        // The first settings object asks the GL driver whether it could accelerate, which
        // starts EGL in this process: on a machine without a GPU a software driver is
        // loaded and set up, a good part of the time before the first page can be asked
        // for. Without acceleration this process never draws with GL (the web process
        // renders and hands over plain pixels), so EGL is kept from finding a driver for
        // that one question. The web process is started later, with the variable as the
        // player had it, and sets up what it needs itself.
        constexpr char kEglVendorDirs[] = "__EGL_VENDOR_LIBRARY_DIRS";
        const gchar* before = g_getenv(kEglVendorDirs);
        std::string saved = before ? before : "";
        g_setenv(kEglVendorDirs, "/nonexistent", TRUE);
        g_settings = webkit_settings_new();
        if (before)
            g_setenv(kEglVendorDirs, saved.c_str(), TRUE);
        else
            g_unsetenv(kEglVendorDirs);
    }
    webkit_settings_set_hardware_acceleration_policy(g_settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

struct CWebBrowserBase::Engine {
    CWebBrowserBase* site = nullptr;
    GtkWidget* host = nullptr;  // the owner's GtkWindow
    GtkFixed* fixed = nullptr;  // its child, where the view lives
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* scripts = nullptr;
    // A failed load (a cancelled navigation's included) ends with a failure and then a
    // "finished" that completes no document.
    bool skipNextFinish = false;
    bool onScreen = false;  // placed inside the window (not parked out of sight)

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* engine = static_cast<Engine*>(data);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!engine->site->DispatchBeforeNavigate2(uri ? uri : "")) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // A failed load ends with a "finished" that completes no document. A load that was
    // stopped on purpose shows nothing; any other failure is told to the player by the
    // launcher's own error page, whose load completes as the page's document.
    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        engine->skipNextFinish = true;
        if (IsStoppedLoad(error)) return TRUE;
        g_message("%s did not load: %s", uri ? uri : "(no address)", error->message);
        ShowErrorPage(view, uri, error);
        return TRUE;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            engine->skipNextFinish = false;
        } else if (event == WEBKIT_LOAD_FINISHED) {
            if (engine->skipNextFinish) {
                engine->skipNextFinish = false;
                return;
            }
            const gchar* uri = webkit_web_view_get_uri(view);
            engine->site->DispatchDocumentComplete(uri ? uri : "");
        }
    }

    static void OnFrameLoaded(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        gchar* uri = jsc_value_to_string(value);
        std::string url = uri ? uri : "";
        g_free(uri);
        engine->site->DispatchDocumentComplete(url);
    }
};

// The view is made on activation, once the host window exists.
void CWebBrowserBase::EngineCreate() {}

bool CWebBrowserBase::EngineAvailable() const { return gdk_display_get_default() != nullptr; }

Rect CWebBrowserBase::EngineHostClientRect() {
    GtkWidget* host = static_cast<GtkWidget*>(GetHWND());
    if (!host || !GTK_IS_WINDOW(host)) return Rect{};
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(host), &w, &h);
    return Rect{0, 0, w, h};
}

bool CWebBrowserBase::EngineActivate(const Rect& rect) {
    GtkWidget* host = static_cast<GtkWidget*>(GetHWND());
    if (!host || !GTK_IS_WINDOW(host)) return false;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(host));
    if (!child || !GTK_IS_FIXED(child)) return false;

    auto* engine = new Engine;
    engine->site = this;
    engine->host = host;
    engine->fixed = GTK_FIXED(child);
    engine->scripts = webkit_user_content_manager_new();
    g_signal_connect(engine->scripts, "script-message-received::qelmarFrameLoaded",
                     G_CALLBACK(Engine::OnFrameLoaded), engine);
    webkit_user_content_manager_register_script_message_handler(engine->scripts,
                                                                kFrameLoadedChannel);
    WebKitUserScript* script =
        webkit_user_script_new(kFrameLoadedScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(engine->scripts, script);
    webkit_user_script_unref(script);

    engine->view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", LauncherWebSettings(),
                                     "user-content-manager", engine->scripts, nullptr));
    g_signal_connect(engine->view, "decide-policy", G_CALLBACK(Engine::OnDecidePolicy), engine);
    g_signal_connect(engine->view, "load-failed", G_CALLBACK(Engine::OnLoadFailed), engine);
    g_signal_connect(engine->view, "load-changed", G_CALLBACK(Engine::OnLoadChanged), engine);

    // Shown only through SetPosition, never by a show-all of the host.
    gtk_widget_set_no_show_all(GTK_WIDGET(engine->view), TRUE);
    gtk_fixed_put(engine->fixed, GTK_WIDGET(engine->view), rect.left, rect.top);
    m_engine = engine;
    return EnginePlace(rect);
}

bool CWebBrowserBase::EnginePlace(const Rect& rect) {
    if (!m_engine || !m_engine->view) return false;
    GtkWidget* view = GTK_WIDGET(m_engine->view);
    if (!gtk_widget_get_visible(view)) gtk_widget_show(view);
    if (rect.IsEmpty()) {
        // Out of sight beyond the window's left edge and out of reach of the mouse and the
        // keys, but still mapped: the engine goes on drawing the page, which then appears
        // at once when it is placed (a view that is not mapped is drawn only then).
        int w = 0, h = 0;
        gtk_widget_get_size_request(view, &w, &h);
        if (w <= 0) w = std::max(gtk_widget_get_allocated_width(view), 4096);
        gtk_fixed_move(m_engine->fixed, view, -w - 64, 0);
        gtk_widget_set_sensitive(view, FALSE);
        m_engine->onScreen = false;
        return true;
    }
    gtk_fixed_move(m_engine->fixed, view, rect.left, rect.top);
    gtk_widget_set_size_request(view, rect.Width(), rect.Height());
    if (!m_engine->onScreen) {
        m_engine->onScreen = true;
        gtk_widget_set_sensitive(view, TRUE);
        // A page that appears takes the keys unless something else of the window has them.
        if (!gtk_window_get_focus(GTK_WINDOW(m_engine->host))) gtk_widget_grab_focus(view);
    }
    return true;
}

bool CWebBrowserBase::EngineNavigate(const std::string& url) {
    if (!m_engine || !m_engine->view) return false;
    webkit_web_view_load_uri(m_engine->view, url.c_str());
    return true;
}

void CWebBrowserBase::EngineDetach() {
    if (!m_engine) return;
    g_signal_handlers_disconnect_by_data(m_engine->view, m_engine);
    g_signal_handlers_disconnect_by_data(m_engine->scripts, m_engine);
    g_object_unref(m_engine->scripts);
    delete m_engine;
    m_engine = nullptr;
}

void* CWebBrowserBase::GetWebBrowser2() const { return m_engine ? m_engine->view : nullptr; }

void* CWebBrowserBase::FindIEServerWindow() const { return GetWebBrowser2(); }

}  // namespace qelmar
