/*
 * Provides text helpers for the game page view: the debug line for a link click and the check on
 * new-window addresses.
 */
#include "gamewindow/myhtmlview.h"

#include "base/text.h"

namespace qelmar {

std::string LinkClickLine(const std::string& href) {
    return Format("单击事件:%s\r\n", href.c_str());
}

bool OpensInSystemBrowser(const std::string& uri) {
    const size_t colon = uri.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = uri.substr(0, colon);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return (scheme == "http" || scheme == "https") && uri.compare(colon, 3, "://") == 0 &&
           uri.size() > colon + 3;
}

}  // namespace qelmar
