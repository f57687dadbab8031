// The worker asks the user-interface thread to run WebKit's own calls (they belong to that
// thread) and waits for each of them, so the procedure reads like the Windows one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "base/fileutil.h"
#include "gamewindow/cachecleaner.h"
#include "gamewindow/debugout.h"
#include "gamewindow/webcache.h"

namespace qelmar {

namespace {

// The HTTP caches only: cookies, local storage, IndexedDB and the page's other stored data
// (a game's saves) stay, as the URL cache of the Windows edition holds cached files only.
const WebKitWebsiteDataTypes kCacheTypes = static_cast<WebKitWebsiteDataTypes>(
    WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE);

// Runs `job` on the user-interface thread; it calls the given `done` when it has finished
// (possibly later, from a callback). Blocks the calling worker until then.
void RunOnUiThreadAndWait(const std::function<void(std::function<void()> done)>& job) {
    struct Call {
        const std::function<void(std::function<void()>)>* job;
        std::mutex lock;
        std::condition_variable cv;
        bool finished = false;
    } call;
    call.job = &job;
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            auto* c = static_cast<Call*>(data);
            (*c->job)([c] {
                std::lock_guard<std::mutex> guard(c->lock);
                c->finished = true;
                c->cv.notify_all();
            });
            return G_SOURCE_REMOVE;
        },
        &call);
    std::unique_lock<std::mutex> guard(call.lock);
    call.cv.wait(guard, [&] { return call.finished; });
}

class WebKitCacheHost : public CacheCleaningHost {
public:
    WebKitCacheHost(WebKitWebsiteDataManager* manager, std::string folder,
                    std::function<void()> finished)
        : manager_(manager), folder_(std::move(folder)), finished_(std::move(finished)) {}
    ~WebKitCacheHost() override { g_object_unref(manager_); }

    bool CleanUrlCache() override {
        struct Probe {
            WebKitWebsiteDataManager* manager;
            int records = 0;
            int firstSize = 0;
            std::function<void()> done;
        } probe{manager_, 0, 0, {}};
        // Look for cached entries first, then clear every kind but cookies.
        RunOnUiThreadAndWait([&probe](std::function<void()> done) {
            probe.done = std::move(done);
            webkit_website_data_manager_fetch(
                probe.manager, kCacheTypes, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* p = static_cast<Probe*>(data);
                    GList* records = webkit_website_data_manager_fetch_finish(
                        WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
                    p->records = static_cast<int>(g_list_length(records));
                    if (records)
                        p->firstSize = static_cast<int>(webkit_website_data_get_size(
                            static_cast<WebKitWebsiteData*>(records->data), kCacheTypes));
                    g_list_free_full(records,
                                     reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                    p->done();
                },
                &probe);
        });
        DebugOutput(UrlCacheFirstProbeLine(false, 0));
        if (probe.records == 0) {
            DebugOutput(UrlCacheSecondProbeLine(false, 0));
            return false;
        }
        DebugOutput(UrlCacheSecondProbeLine(true, probe.firstSize));
        RunOnUiThreadAndWait([&probe](std::function<void()> done) {
            probe.done = std::move(done);
            webkit_website_data_manager_clear(
                probe.manager, kCacheTypes, 0, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                             result, nullptr);
                    static_cast<Probe*>(data)->done();
                },
                &probe);
        });
        return true;
    }

    std::string InternetCacheFolder() override {
        return !folder_.empty() && FolderExists(folder_) ? folder_ : std::string();
    }

    void ReportFinished() override {
        RunOnUiThreadAndWait([this](std::function<void()> done) {
            finished_();
            done();
        });
    }

private:
    WebKitWebsiteDataManager* manager_;
    std::string folder_;
    std::function<void()> finished_;
};

}  // namespace

void StartWebCacheCleaning(void* webView, std::function<void()> finished) {
    WebKitWebsiteDataManager* manager = nullptr;
    if (webView && WEBKIT_IS_WEB_VIEW(webView))
        manager = webkit_web_view_get_website_data_manager(WEBKIT_WEB_VIEW(webView));
    if (!manager) manager = webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
    g_object_ref(manager);
    // The disk cache's own folder (not the base cache folder, which holds more than it).
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const gchar* folder = webkit_website_data_manager_get_disk_cache_directory(manager);
    G_GNUC_END_IGNORE_DEPRECATIONS
    auto* host = new WebKitCacheHost(manager, folder ? folder : "", std::move(finished));
    std::thread([host] {
        CleanCacheThread(*host);
        // The manager is released on the thread it belongs to.
        g_main_context_invoke(
            nullptr,
            [](gpointer data) -> gboolean {
                delete static_cast<WebKitCacheHost*>(data);
                return G_SOURCE_REMOVE;
            },
            host);
    }).detach();
}

}  // namespace qelmar
