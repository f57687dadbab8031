#include "update/http_url.h"

namespace qelmar {

UrlProblem CheckHttpUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return UrlProblem::Invalid;
    auto startsWith = [&url](const char* scheme) {
        size_t i = 0;
        for (; scheme[i]; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return UrlProblem::UnknownScheme;
    return UrlProblem::None;
}

}  // namespace qelmar
