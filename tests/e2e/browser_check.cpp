// Drives the web view wrapper for the end-to-end tests: a 700 x 500 window whose page is
// steered by lines on stdin, and whose events are reported as lines on stdout.
//
// Commands (one per line):
//   activate              InPlaceActivate (the view covers the window while its rectangle is empty)
//   navigate URL          Navigate
//   position L T R B      SetPosition
//   cancel TEXT           cancel every navigation whose address contains TEXT ("cancel" alone:
//                         none)
//   js SCRIPT             run SCRIPT in the page
//   state                 print "state visible=0|1 x=.. y=.. w=.. h=.." of the view
//   title                 print "title TEXT": the page's title and "address URL": its address
//   quit
// Events: "before URL", "complete URL", "activated 0|1", "navigated 0|1", "positioned 0|1".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "browser/webbrowser.h"
#include "browser/webengine_linux.h"

namespace {

class CheckSite : public qelmar::CWebBrowserBase {
public:
    explicit CheckSite(GtkWidget* window) : m_window(window) {}
    std::string cancelText;

protected:
    qelmar::NativeWindow GetHWND() override { return m_window; }
    void OnBeforeNavigate2(const std::string& url, bool* cancel) override {
        std::printf("before %s\n", url.c_str());
        std::fflush(stdout);
        if (!cancelText.empty() && url.find(cancelText) != std::string::npos) *cancel = true;
    }
    void OnDocumentComplete(const std::string& url) override {
        std::printf("complete %s\n", url.c_str());
        std::fflush(stdout);
    }

private:
    GtkWidget* m_window;
};

CheckSite* g_site = nullptr;

void Report(const char* what, bool ok) {
    std::printf("%s %d\n", what, ok ? 1 : 0);
    std::fflush(stdout);
}

void Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string rest;
    std::getline(in >> std::ws, rest);
    if (command == "activate") {
        Report("activated", g_site->InPlaceActivate());
    } else if (command == "navigate") {
        Report("navigated", g_site->Navigate(rest));
    } else if (command == "position") {
        qelmar::Rect r;
        std::istringstream(rest) >> r.left >> r.top >> r.right >> r.bottom;
        Report("positioned", g_site->SetPosition(r));
    } else if (command == "cancel") {
        g_site->cancelText = rest;
        Report("cancelling", true);
    } else if (command == "js") {
        auto* view = static_cast<WebKitWebView*>(g_site->GetWebBrowser2());
        if (view)
            webkit_web_view_evaluate_javascript(view, rest.c_str(), -1, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
        Report("ran", view != nullptr);
    } else if (command == "state") {
        auto* view = static_cast<GtkWidget*>(g_site->GetWebBrowser2());
        GtkAllocation a{0, 0, 0, 0};
        // Visible: mapped, inside the window and taking input (a hidden view is parked
        // out of sight).
        bool visible = view && gtk_widget_get_mapped(view) && gtk_widget_is_sensitive(view);
        if (visible) {
            gtk_widget_get_allocation(view, &a);
            visible = a.x + a.width > 0 && a.y + a.height > 0;
        }
        std::printf("state visible=%d x=%d y=%d w=%d h=%d\n", visible ? 1 : 0, a.x, a.y, a.width,
                    a.height);
        std::fflush(stdout);
    } else if (command == "title") {
        auto* view = static_cast<WebKitWebView*>(g_site->GetWebBrowser2());
        const char* title = view ? webkit_web_view_get_title(view) : nullptr;
        const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
        std::printf("title %s\naddress %s\n", title ? title : "", uri ? uri : "");
        std::fflush(stdout);
    } else if (command == "quit") {
        gtk_main_quit();
    } else if (!command.empty()) {
        std::printf("unknown %s\n", command.c_str());
        std::fflush(stdout);
    }
}

gboolean OnInput(GIOChannel* channel, GIOCondition condition, gpointer) {
    if (condition & G_IO_IN) {
        gchar* text = nullptr;
        gsize length = 0;
        if (g_io_channel_read_line(channel, &text, &length, nullptr, nullptr) ==
                G_IO_STATUS_NORMAL &&
            text) {
            std::string line(text, length);
            g_free(text);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            Run(line);
            return TRUE;
        }
        g_free(text);
    }
    gtk_main_quit();  // end of input
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "browser_check: cannot open the display\n");
        return 1;
    }
    qelmar::SetWebHardwareAccelerationNever();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "qelmar-browser-check");
    gtk_window_set_default_size(GTK_WINDOW(window), 700, 500);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_container_add(GTK_CONTAINER(window), gtk_fixed_new());
    gtk_widget_show_all(window);
    CheckSite site(window);
    g_site = &site;
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput,
                   nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    gtk_main();
    g_site = nullptr;
    return 0;
}
