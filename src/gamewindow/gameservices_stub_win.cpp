// Placeholder of the game page view on Windows while it is being built.
#include <windows.h>

#include "gamewindow/myhtmlview.h"

namespace qelmar {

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
