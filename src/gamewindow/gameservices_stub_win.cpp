// Placeholders of the game window's services on Windows while they are being built.
#include <windows.h>

#include "gamewindow/globalhotkeys.h"
#include "gamewindow/myhtmlview.h"
#include "gamewindow/trayicon.h"
#include "gamewindow/webcache.h"

namespace qelmar {

struct GlobalHotkeys::Impl {};
GlobalHotkeys::GlobalHotkeys(std::function<void(int)>) {}
GlobalHotkeys::~GlobalHotkeys() = default;
bool GlobalHotkeys::RegisterHotkey(int, std::uint32_t, std::uint32_t) { return false; }
void GlobalHotkeys::UnregisterHotkey(int) {}

struct CTrayIcon::Impl {};
CTrayIcon::CTrayIcon() = default;
CTrayIcon::~CTrayIcon() = default;
void CTrayIcon::AddTrayIcon(const std::string&, void*, Notify) { added_ = true; }
void CTrayIcon::RemoveTrayIcon() { added_ = false; }
void CTrayIcon::ShowMenu(void*, int, int, std::function<void(int)>) {}

void StartWebCacheCleaning(void*, std::function<void()> finished) { finished(); }

struct CMyHtmlView::Impl {};
CMyHtmlView::CMyHtmlView() = default;
CMyHtmlView::~CMyHtmlView() = default;
bool CMyHtmlView::Create(void*, const Rect&, void*) { return false; }
void CMyHtmlView::Navigate(const std::string&) {}
void CMyHtmlView::Refresh() {}
void CMyHtmlView::SetRect(const Rect&) {}
void CMyHtmlView::Focus() {}
void* CMyHtmlView::Widget() const { return nullptr; }

}  // namespace qelmar
