// Cache cleaning on the real URL cache of WinINet (under Wine): entries made by real requests
// to the loopback site of webcache_test.py (QELMAR_TEST_CACHE_SITE), files put into the real
// Internet cache folder, the worker's end reported on this thread.
#include <windows.h>

#include <shlobj.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/winhandle.h"
#include "base/winstr.h"
#include "gamewindow/cachecleaner.h"
#include "gamewindow/debugout.h"
#include "gamewindow/webcache.h"

namespace qelmar {
namespace {

// Tests the web cache cleaning against WinINet's real URL cache and Internet cache folder under
// Wine. Each test first fills the cache by fetching pages and a cookie from the loopback site, or
// empties it. It then runs one cleaning through Cleaning, which collects the debug lines and pumps
// this thread's messages until the end callback comes. Finally it checks which cache entries,
// files and lines are left. SetUp refuses to run without the site variable and opens a direct
// session for Fetch, which the first test closes before reading the cache.
std::string Site() {
    const char* site = std::getenv("QELMAR_TEST_CACHE_SITE");
    return site ? site : "";
}

// Fetches `url` through WinINet as the browser control would, into the URL cache.
bool Fetch(HINTERNET session, const std::string& url) {
    // INTERNET_FLAG_RELOAD asks the server even when a cached copy exists, so each call leaves a
    // fresh cache entry.
    UniqueInternet request(
        InternetOpenUrlW(session, Widen(url).c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
    if (!request) return false;
    char chunk[4096];
    DWORD got = 0;
    // Reads and discards the whole body; the loop stops on a read failure or on a zero-byte read
    // at the end. Only a failed open makes Fetch return false.
    while (InternetReadFile(request.get(), chunk, sizeof(chunk), &got) && got > 0) {
    }
    return true;
}

struct CacheEntry {
    std::string url;
    DWORD type;
};

// Every entry of the URL cache, as the cache lists them.
std::vector<CacheEntry> CacheEntries() {
    std::vector<CacheEntry> entries;
    // Holding the record in uint64_t keeps it 8-byte aligned; sizes are in bytes, hence the
    // factors of 8.
    std::vector<std::uint64_t> buffer(64);
    auto record = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
    // Asks again with a larger buffer when the record does not fit.
    auto ask = [&](auto call) {
        DWORD size = static_cast<DWORD>(buffer.size() * 8);
        auto result = call(&size);
        // Retries once only; a second failure, or FindNext having no more items, ends the listing.
        if (!result && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            // Example: a reported need of 1000 bytes gives 1000/8+1 = 126 words, 1008 bytes; the
            // +1 covers sizes that are not a multiple of 8.
            buffer.resize(size / 8 + 1);
            size = static_cast<DWORD>(buffer.size() * 8);
            result = call(&size);
        }
        return result;
    };
    UniqueUrlCacheFind find(
        ask([&](DWORD* size) { return FindFirstUrlCacheEntryW(nullptr, record(), size); }));
    if (!find) return entries;
    do {
        // Each later call overwrites the record, so the URL and type are copied out first.
        entries.push_back({Narrow(record()->lpszSourceUrlName), record()->CacheEntryType});
    } while (ask([&](DWORD* size) { return FindNextUrlCacheEntryW(find.get(), record(), size); }));
    return entries;
}

std::string Describe(const std::vector<CacheEntry>& entries) {
    std::string text;
    for (const auto& e : entries) text += Format("  %s (type 0x%lx)\n", e.url.c_str(), e.type);
    return text.empty() ? "  (empty)\n" : text;
}

bool InUrlCache(const std::string& url) {
    DWORD size = 0;
    // With no buffer a present entry fails with ERROR_INSUFFICIENT_BUFFER; any other error, such
    // as not found, counts as absent.
    if (GetUrlCacheEntryInfoW(Widen(url).c_str(), nullptr, &size)) return true;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// A prefix test: rfind starting at position 0 can only match at the start.
bool IsCookie(const CacheEntry& e) { return e.url.rfind("Cookie:", 0) == 0; }

// The size of the first record, as the cleaner's first question learns it.
int FirstRecordSize() {
    DWORD size = 0;
    // With no buffer the call fails and sets size to the bytes the first record needs; the wrapper
    // only closes whatever handle comes back.
    UniqueUrlCacheFind find(FindFirstUrlCacheEntryW(nullptr, nullptr, &size));
    return static_cast<int>(size);
}

std::string InternetCacheFolder() {
    wchar_t path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE creates the folder when missing; a failure gives an empty path, which the
    // test asserts against.
    if (SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, nullptr,
                         SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::string();
    return Narrow(path);
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void PutFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  attributes, nullptr));
    // An ASSERT in a void helper returns only from PutFile, not from the test that called it.
    ASSERT_TRUE(file.valid()) << path;
    DWORD written = 0;
    WriteFile(file.get(), "cached", 6, &written, nullptr);
}

// One cleaning as the game window runs it: started here, its end awaited in this thread's
// message loop. What the end saw is kept for the checks.
struct Cleaning {
    std::mutex lock;
    std::vector<std::string> lines;
    int finishedCalls = 0;
    DWORD finishedThread = 0;
    bool sentByWorker = false;  // the end came as a message sent from another thread

    bool Run() {
        SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line);
        });
        StartWebCacheCleaning(nullptr, [this] {
            ++finishedCalls;
            finishedThread = GetCurrentThreadId();
            // InSendMessage is true when the callback runs inside a message sent from another
            // thread, which the first test expects of the worker.
            sentByWorker = InSendMessage() != FALSE;
        });
        // Bounded: a cleaning that never reports fails the test instead of hanging it.
        const ULONGLONG deadline = GetTickCount64() + 60000;
        // finishedCalls is set by the callback during DispatchMessage on this same thread, so it
        // is read without the lock.
        while (finishedCalls == 0 && GetTickCount64() < deadline) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        // The sink is cleared before returning, so later debug output no longer reaches this
        // Cleaning once it is gone.
        SetDebugOutputSink({});
        // Zero means the deadline passed without an end; more than one end also fails.
        return finishedCalls == 1;
    }
    bool Wrote(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string All() {
        std::lock_guard<std::mutex> guard(lock);
        std::string text;
        for (const auto& l : lines) text += "  " + l;
        return text;
    }
};

// The line the cleaner writes when it starts on a folder or file: the name between its fixed
// prefix and suffix, ending in CRLF.
std::string Begin(const std::string& s) { return "开始清理" + s + "文件夹\r\n"; }

class WebCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Site().empty()) << "run through webcache_test.py (it serves the site)";
        session_.reset(
            InternetOpenW(L"QelmarCacheTest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
        ASSERT_TRUE(session_);
    }
    UniqueInternet session_;
};

TEST_F(WebCacheTest, EverythingButCookiesGoesAndTheEndIsReportedOnThisThread) {
    const std::vector<std::string> pages = {
        Site() + "/cache/page.html", Site() + "/cache/image.png", Site() + "/cache/script.js?v=2"};
    for (const auto& url : pages) ASSERT_TRUE(Fetch(session_.get(), url)) << url;
    ASSERT_TRUE(Fetch(session_.get(), Site() + "/login"));  // sets a lasting cookie
    session_.reset();                                       // every request is finished

    std::vector<CacheEntry> before = CacheEntries();
    for (const auto& url : pages) ASSERT_TRUE(InUrlCache(url)) << url << "\n" << Describe(before);
    auto cookie = std::find_if(before.begin(), before.end(), IsCookie);
    ASSERT_NE(cookie, before.end()) << "no cookie entry:\n" << Describe(before);
    const std::string cookieUrl = cookie->url;
    // Taken before the cleaning, this is the size the cleaner's second probe is expected to
    // report.
    const int firstRecordSize = FirstRecordSize();
    ASSERT_GT(firstRecordSize, 0);

    // The cache folder: what goes and what stays.
    const std::string folder = InternetCacheFolder();
    ASSERT_FALSE(folder.empty());
    const std::string sub = folder + "\\qelmar-sub";
    const std::string kept = folder + "\\qelmar-kept";
    CreateDirectoryW(Widen(sub).c_str(), nullptr);
    CreateDirectoryW(Widen(kept).c_str(), nullptr);
    PutFile(folder + "\\plain.bin");
    PutFile(folder + "\\readonly.bin", FILE_ATTRIBUTE_READONLY);
    PutFile(sub + "\\inner.bin");
    // desktop.ini is expected to stay in any letter case and at any depth; the copy in kept is
    // what keeps that folder while other.bin goes.
    PutFile(folder + "\\desktop.ini");
    PutFile(kept + "\\Desktop.INI");
    PutFile(kept + "\\other.bin");
    PutFile(folder + "\\in-use.bin");
    // This handle shares reading only, so deleting the file fails with a sharing violation and it
    // stays; the handle is closed right after the cleaning.
    UniqueHandle inUse(CreateFileW(Widen(folder + "\\in-use.bin").c_str(), GENERIC_READ,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse.valid());

    Cleaning cleaning;
    ASSERT_TRUE(cleaning.Run()) << "the end was not reported once: " << cleaning.finishedCalls;
    inUse.reset();
    EXPECT_EQ(cleaning.finishedThread, GetCurrentThreadId());
    EXPECT_TRUE(cleaning.sentByWorker);

    // The URL cache: only cookies are left.
    std::vector<CacheEntry> after = CacheEntries();
    // Entries are checked by URL through a separate cache lookup rather than through the cleaner's
    // own listing.
    for (const auto& url : pages) EXPECT_FALSE(InUrlCache(url)) << url;
    EXPECT_FALSE(InUrlCache(Site() + "/login"));
    EXPECT_TRUE(InUrlCache(cookieUrl)) << cookieUrl;
    for (const auto& e : after) EXPECT_TRUE(IsCookie(e)) << e.url << "\nleft:\n" << Describe(after);

    // The folder.
    const struct {
        std::string path;
        bool stays;
    } files[] = {
        {folder + "\\plain.bin", false},
        {folder + "\\readonly.bin", false},
        {sub + "\\inner.bin", false},
        {sub, false},
        {folder + "\\desktop.ini", true},
        {kept + "\\Desktop.INI", true},
        {kept, true},
        {kept + "\\other.bin", false},
        {folder + "\\in-use.bin", true},
    };
    for (const auto& f : files) EXPECT_EQ(Exists(f.path), f.stays) << f.path;

    // What the debug channel was told.
    ASSERT_GE(cleaning.lines.size(), 2u);
    // The first two lines are the cleaner's two probes of the cache; the second carries the record
    // size measured before the cleaning.
    EXPECT_EQ(cleaning.lines[0], UrlCacheFirstProbeLine(false, 0));
    EXPECT_EQ(cleaning.lines[1], UrlCacheSecondProbeLine(true, firstRecordSize));
    for (const std::string& line :
         {"临时文件夹路径为:" + folder + "\r\n", Begin(folder), Begin("plain.bin"),
          Begin("readonly.bin"), Begin(sub), Begin("inner.bin"), Begin(kept), Begin("other.bin"),
          Format("***********删除文件:%s失败，错误代码:%d******************\r\n", "in-use.bin",
                 static_cast<int>(ERROR_SHARING_VIOLATION))})
        EXPECT_TRUE(cleaning.Wrote(line)) << line << "written:\n" << cleaning.All();

    // Removes what the cleaning was expected to leave, so the next run starts without these files.
    DeleteFileW(Widen(folder + "\\in-use.bin").c_str());
    DeleteFileW(Widen(folder + "\\desktop.ini").c_str());
    DeleteFileW(Widen(kept + "\\Desktop.INI").c_str());
    RemoveDirectoryW(Widen(kept).c_str());
}

TEST_F(WebCacheTest, AnEmptyCacheIsSaidTwiceAndTheEndStillComes) {
    // Deletes every entry, cookies included, so both probes find an empty cache.
    for (const auto& e : CacheEntries()) DeleteUrlCacheEntryW(Widen(e.url).c_str());
    ASSERT_TRUE(CacheEntries().empty()) << Describe(CacheEntries());

    Cleaning cleaning;
    ASSERT_TRUE(cleaning.Run());
    EXPECT_EQ(cleaning.finishedThread, GetCurrentThreadId());
    ASSERT_GE(cleaning.lines.size(), 2u);
    EXPECT_EQ(cleaning.lines[0], UrlCacheFirstProbeLine(false, 0));
    // On an empty cache the second probe is expected to carry the same false and 0 as the first.
    EXPECT_EQ(cleaning.lines[1], UrlCacheSecondProbeLine(false, 0));
}

}  // namespace
}  // namespace qelmar
