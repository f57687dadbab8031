// Cleaning WinINet's URL cache (the one the game page's browser control fills) and the
// Internet cache folder on a worker thread. The worker reports its end with a synchronous
// SendMessage to a hidden window of the user-interface thread, which runs `finished` there;
// so the worker waits until the game window has handled the end.
#include <windows.h>

#include <shlobj.h>
#include <wininet.h>

#include <cstdint>
#include <cwchar>
#include <system_error>
#include <thread>
#include <vector>

#include "base/winhandle.h"
#include "base/winstr.h"
#include "gamewindow/cachecleaner.h"
#include "gamewindow/debugout.h"
#include "gamewindow/webcache.h"
#include "widgets/window_win.h"

namespace qelmar {

namespace {

// The report window's message: lParam points at the `finished` to run.
constexpr UINT kMsgCleaningFinished = WM_APP + 0x10;
const wchar_t kReportClass[] = L"QelmarCacheCleaningReport";

// A hidden window of the user-interface thread that runs what a worker sends it.
class ReportWindow : public Window {
public:
    // Created on the first call, on the calling thread, and kept for the process's life.
    static HWND Get() {
        static ReportWindow window;
        if (!window.Handle() && Window::RegisterClassOnce(kReportClass))
            window.Create(kReportClass, 0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE);
        return window.Handle();
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kMsgCleaningFinished) {
            auto* finished = reinterpret_cast<const std::function<void()>*>(lParam);
            if (finished && *finished) (*finished)();
            return 0;
        }
        return Default(message, wParam, lParam);
    }
};

// One record of the URL cache, in a buffer that grows when the cache asks for more.
class EntryBuffer {
public:
    INTERNET_CACHE_ENTRY_INFOW* get() {
        return bytes_ ? reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(words_.data()) : nullptr;
    }
    DWORD size() const { return bytes_; }
    void Reserve(DWORD bytes) {
        words_.resize((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
        bytes_ = bytes;
    }

private:
    std::vector<std::uint64_t> words_;  // aligned for the record's pointers
    DWORD bytes_ = 0;
};

// Calls `ask(record, &size)` and grows the buffer while the cache answers that it is too
// small (an entry may grow between the question for its size and the one for its record).
// Sets `recordSize` to the size the record took.
template <typename Ask>
auto AskWithBuffer(EntryBuffer& buffer, DWORD& recordSize, Ask ask) {
    for (int attempt = 0;; ++attempt) {
        DWORD size = buffer.size();
        auto result = ask(buffer.get(), &size);
        recordSize = size;
        if (result || attempt == 3) return result;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return result;
        buffer.Reserve(size);
    }
}

// Cookies stay: the entries marked as cookies, and every entry of the "Cookie:" container
// (Windows and Wine mark both ways; Wine names its containers by that prefix, compared
// case-sensitively, so it is compared as written here too).
bool IsCookieEntry(const INTERNET_CACHE_ENTRY_INFOW& entry) {
    if (entry.CacheEntryType & COOKIE_CACHE_ENTRY) return true;
    return entry.lpszSourceUrlName && std::wcsncmp(entry.lpszSourceUrlName, L"Cookie:", 7) == 0;
}

class WinInetCacheHost : public CacheCleaningHost {
public:
    WinInetCacheHost(HWND report, std::function<void()> finished)
        : report_(report), finished_(std::move(finished)) {}

    bool CleanUrlCache() override {
        // The first question carries no buffer and only learns the size of the first record.
        DWORD size = 0;
        UniqueUrlCacheFind probe(FindFirstUrlCacheEntryW(nullptr, nullptr, &size));
        DebugOutput(UrlCacheFirstProbeLine(probe != nullptr, static_cast<int>(size)));
        probe.reset();

        EntryBuffer buffer;
        buffer.Reserve(size);
        DWORD recordSize = 0;
        UniqueUrlCacheFind find(
            AskWithBuffer(buffer, recordSize, [](INTERNET_CACHE_ENTRY_INFOW* record, DWORD* sz) {
                return FindFirstUrlCacheEntryW(nullptr, record, sz);
            }));
        if (!find) {
            DebugOutput(UrlCacheSecondProbeLine(false, 0));
            return false;
        }
        DebugOutput(UrlCacheSecondProbeLine(true, static_cast<int>(recordSize)));
        do {
            const INTERNET_CACHE_ENTRY_INFOW* entry = buffer.get();
            if (!IsCookieEntry(*entry)) DeleteUrlCacheEntryW(entry->lpszSourceUrlName);
        } while (AskWithBuffer(buffer, recordSize,
                               [&find](INTERNET_CACHE_ENTRY_INFOW* record, DWORD* sz) {
                                   return FindNextUrlCacheEntryW(find.get(), record, sz);
                               }));
        return true;
    }

    // The folder as it is; a missing one is not created.
    std::string InternetCacheFolder() override {
        wchar_t path[MAX_PATH] = {};
        if (SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, path) !=
            S_OK)
            return std::string();
        DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return std::string();
        return Narrow(path);
    }

    void ReportFinished() override {
        if (report_)
            SendMessageW(report_, kMsgCleaningFinished, 0, reinterpret_cast<LPARAM>(&finished_));
        else if (finished_)
            finished_();  // no report window: the cleaning ran on the caller's thread
    }

private:
    HWND report_;
    std::function<void()> finished_;
};

}  // namespace

void StartWebCacheCleaning(void*, std::function<void()> finished) {
    HWND report = ReportWindow::Get();
    auto host = std::make_unique<WinInetCacheHost>(report, std::move(finished));
    if (report) {
        try {
            std::thread([host = host.get()] {
                CleanCacheThread(*host);
                delete host;
            }).detach();
            host.release();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: clean here instead, below.
        }
    }
    // Without a worker or a report window the cleaning runs here, and `finished` is still
    // called, on this thread (so the mask always goes).
    CleanCacheThread(*host);
}

}  // namespace qelmar
