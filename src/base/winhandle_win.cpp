#include <windows.h>
#include <wininet.h>

#include "base/winhandle.h"

namespace qelmar {

void InternetHandleCloser::operator()(void* h) const {
    InternetCloseHandle(static_cast<HINTERNET>(h));
}

void UrlCacheFindCloser::operator()(void* h) const { FindCloseUrlCache(static_cast<HANDLE>(h)); }

}  // namespace qelmar
