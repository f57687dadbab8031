// The launcher's own page for a page that could not be loaded: in the skin's colours, in
// Chinese, telling the player what went wrong in plain words, with a button that loads the
// address again. The page is self-contained (inline style, no outside resources) and is
// shown with the failing address as its own address, so that its reload loads that address.
#pragma once

#include <string>
#include <string_view>

namespace qelmar {

// Why a page did not load, in the terms a player is told.
enum class LoadErrorKind {
    kCannotConnect,     // nothing answers at the server's address (refused, unreachable)
    kHostNotFound,      // the server's name does not resolve
    kTimedOut,          // the server did not answer in time
    kConnectionLost,    // the connection broke before the page had arrived
    kBadReply,          // the server's answer is not HTTP the engine understands
    kSecureConnection,  // the secure connection could not be set up (certificate, TLS)
    kOther,             // anything else
};

// Every kind, in the order above (for tables of cases).
constexpr LoadErrorKind kAllLoadErrorKinds[] = {
    LoadErrorKind::kCannotConnect,  LoadErrorKind::kHostNotFound, LoadErrorKind::kTimedOut,
    LoadErrorKind::kConnectionLost, LoadErrorKind::kBadReply,     LoadErrorKind::kSecureConnection,
    LoadErrorKind::kOther,
};

// What the page says: its headline (also the document's title) and one short explanation.
struct ErrorPageText {
    const char* headline;
    const char* explanation;
};
ErrorPageText ErrorPageTextOf(LoadErrorKind kind);

// The caption of the page's button.
extern const char kErrorPageRetry[];  // "重新加载"

// `text` with & < > " ' replaced by character references, safe in element content and in
// quoted attribute values.
std::string EscapeHtml(std::string_view text);

// The whole page (UTF-8) for a load of `url` that failed for `kind`. The address is shown
// escaped; the button reloads the page's own address.
std::string ErrorPageHtml(LoadErrorKind kind, const std::string& url);

}  // namespace qelmar
