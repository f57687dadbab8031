// One move-only owner for the Windows edition's handles and COM pointers: a unique_ptr
// whose deleter type says how the thing is given back. Kernel HANDLEs keep UniqueHandle
// (winstr.h), whose "none" has two spellings.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qelmar {

template <typename Handle, typename Deleter>
using UniqueOf = std::unique_ptr<std::remove_pointer_t<Handle>, Deleter>;

struct GdiObjectDeleter {
    void operator()(void* h) const { DeleteObject(static_cast<HGDIOBJ>(h)); }
};
struct MemoryDcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
// A DC from GetDC/GetWindowDC goes back to its window.
struct WindowDcReleaser {
    HWND window = nullptr;
    void operator()(HDC dc) const { ReleaseDC(window, dc); }
};
struct MenuDeleter {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct WindowDeleter {
    void operator()(HWND window) const { DestroyWindow(window); }
};
// WinINet handles (closed in winhandle_win.cpp, so that wininet.h stays out of here).
struct InternetHandleCloser {
    void operator()(void* h) const;
};
// An enumeration of the URL cache (FindFirstUrlCacheEntry), ended with FindCloseUrlCache.
struct UrlCacheFindCloser {
    void operator()(void* h) const;
};
struct ComReleaser {
    void operator()(IUnknown* p) const { p->Release(); }
};
struct BstrFreer {
    void operator()(BSTR s) const { SysFreeString(s); }
};

using UniqueBitmap = UniqueOf<HBITMAP, GdiObjectDeleter>;
using UniqueBrush = UniqueOf<HBRUSH, GdiObjectDeleter>;
using UniqueFont = UniqueOf<HFONT, GdiObjectDeleter>;
using UniqueRegion = UniqueOf<HRGN, GdiObjectDeleter>;
using UniqueMemoryDc = UniqueOf<HDC, MemoryDcDeleter>;
using UniqueWindowDc = UniqueOf<HDC, WindowDcReleaser>;
using UniqueMenu = UniqueOf<HMENU, MenuDeleter>;
using UniqueIcon = UniqueOf<HICON, IconDeleter>;
using UniqueWindow = UniqueOf<HWND, WindowDeleter>;
using UniqueInternet = std::unique_ptr<void, InternetHandleCloser>;
using UniqueUrlCacheFind = std::unique_ptr<void, UrlCacheFindCloser>;
using UniqueBstr = UniqueOf<BSTR, BstrFreer>;
template <typename T>
using ComPtr = std::unique_ptr<T, ComReleaser>;

inline UniqueWindowDc GetWindowDc(HWND window) {
    return UniqueWindowDc(GetDC(window), WindowDcReleaser{window});
}

// Lets a COM call fill a ComPtr: `obj->QueryInterface(IID_IFoo, Out(foo))`. The pointer
// the call wrote is taken over at the end of the full expression, so `foo` may be used from
// the next statement on, never later in the same one (`a(Out(p)) && p->b()` reads null).
template <typename T>
class ComOut {
public:
    explicit ComOut(ComPtr<T>& target) : target_(target) {}
    ComOut(const ComOut&) = delete;
    ComOut& operator=(const ComOut&) = delete;
    ~ComOut() { target_.reset(raw_); }
    operator T**() { return &raw_; }
    operator void**() { return reinterpret_cast<void**>(&raw_); }

private:
    ComPtr<T>& target_;
    T* raw_ = nullptr;
};

template <typename T>
ComOut<T> Out(ComPtr<T>& target) {
    return ComOut<T>(target);
}

// Selects a GDI object into a DC for the life of the guard.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    ~SelectGuard() {
        if (old_) SelectObject(dc_, old_);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace qelmar
