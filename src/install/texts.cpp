/*
 * Gives the program's texts by id and lets environment variables replace the server addresses. The
 * login page keeps its path but takes QELMAR_SITE_URL in place of the built-in site prefix; the
 * interface base is replaced whole by QELMAR_API_URL.
 */
#include "install/texts.h"

#include <cstdlib>
#include <cstring>

namespace qelmar {

namespace {

// Trailing slashes and blanks are dropped, so an unset value, or one made only of these, is empty
// and means no override.
std::string EnvAddress(const char* name) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    while (!text.empty() && (text.back() == '/' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::string LoadText(int id) {
    std::string text = LoadBuiltInText(id);
    if (id == kTextLoginUrl) {
        std::string site = EnvAddress("QELMAR_SITE_URL");
        size_t builtIn = std::strlen(BuiltInSiteUrl());
        // The prefix is swapped only when the built-in text really starts with the built-in site
        // address.
        if (!site.empty() && text.compare(0, builtIn, BuiltInSiteUrl()) == 0)
            text = site + text.substr(builtIn);
    } else if (id == kTextApiBase) {
        std::string api = EnvAddress("QELMAR_API_URL");
        if (!api.empty()) text = api;
    }
    return text;
}

const char* BuiltInSiteUrl() { return QELMAR_BUILD_SITE_URL; }

}  // namespace qelmar
