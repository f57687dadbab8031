// What the browser site's tests share: a site that records what reaches it, and small
// helpers for its COM object.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/winhandle.h"
#include "browser/webbrowser.h"

namespace qelmar::test {

// A value no call may leave in an out-parameter it promises not to touch.
template <typename T>
inline T* Sentinel() {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0x5EED0));
}

inline Rect FromRECT(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

template <typename T>
ComPtr<T> Query(IUnknown* object, REFIID iid) {
    ComPtr<T> result;
    object->QueryInterface(iid, Out(result));
    return result;
}

// What reached the site, kept outside it so that a call into a deleted site would show.
struct SiteLog {
    std::vector<std::string> events;
};

class RecordingSite : public CWebBrowserBase {
public:
    explicit RecordingSite(SiteLog& log, HWND host = nullptr) : m_log(log), m_host(host) {}
    bool cancel = false;

protected:
    NativeWindow GetHWND() override { return m_host; }
    void OnBeforeNavigate2(const std::string& url, bool* cancelOut) override {
        m_log.events.push_back("before " + url);
        if (cancel) *cancelOut = true;
    }
    void OnDocumentComplete(const std::string& url) override {
        m_log.events.push_back("complete " + url);
    }

private:
    SiteLog& m_log;
    HWND m_host;
};

}  // namespace qelmar::test
