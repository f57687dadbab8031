// What both editions refuse before a request is sent, so that they refuse the same.
#pragma once

#include <string>

namespace qelmar {

enum class UrlProblem {
    None,
    UnknownScheme,  // not http:// or https://
    Invalid,        // control characters (a line end, for instance)
};

UrlProblem CheckHttpUrl(const std::string& url);

}  // namespace qelmar
