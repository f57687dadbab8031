/*
 * Turns a failed WebKit load into the launcher's error page. IsStoppedLoad picks out loads that
 * were stopped on purpose. LoadErrorKindOf maps the GError's domain and code onto a LoadErrorKind.
 * ShowErrorPage renders that kind's page and loads it in place of the failed address.
 */
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "browser/errorpage.h"
#include "browser/webengine_linux.h"

namespace qelmar {

// False for a null error; true only for the three cancellations: a policy change, a network cancel
// or a cancelled GIO operation.
bool IsStoppedLoad(const GError* error) {
    return error && (g_error_matches(error, WEBKIT_POLICY_ERROR,
                                     WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
                     g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                     g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED));
}

// Checked by domain first, then by GIO code. For example, G_IO_ERROR with CONNECTION_REFUSED gives
// kCannotConnect, and any GIO code not listed falls through to kOther.
LoadErrorKind LoadErrorKindOf(const GError* error) {
    if (!error) return LoadErrorKind::kOther;
    if (error->domain == G_RESOLVER_ERROR) return LoadErrorKind::kHostNotFound;
    if (error->domain == G_TLS_ERROR) return LoadErrorKind::kSecureConnection;
    if (error->domain == SOUP_SESSION_ERROR) return LoadErrorKind::kBadReply;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_NOT_CONNECTED:
            case G_IO_ERROR_PROXY_FAILED:
                return LoadErrorKind::kCannotConnect;
            case G_IO_ERROR_HOST_NOT_FOUND:
                return LoadErrorKind::kHostNotFound;
            case G_IO_ERROR_TIMED_OUT:
                return LoadErrorKind::kTimedOut;
            case G_IO_ERROR_PARTIAL_INPUT:
            case G_IO_ERROR_CONNECTION_CLOSED:  // also "broken pipe", "reset by peer"
            case G_IO_ERROR_CLOSED:
                return LoadErrorKind::kConnectionLost;
            default:
                break;
        }
    }
    return LoadErrorKind::kOther;
}

void ShowErrorPage(WebKitWebView* view, const char* uri, const GError* error) {
    // A null uri becomes the empty string, for which no base address is passed.
    const std::string url = uri ? uri : "";
    const std::string html = ErrorPageHtml(LoadErrorKindOf(error), url);
    // The failing address is also the page's base: the page's reload and its origin are that
    // address's (with no base the page would stand at about:blank and reload that).
    webkit_web_view_load_alternate_html(view, html.c_str(), url.c_str(),
                                        url.empty() ? nullptr : url.c_str());
}

}  // namespace qelmar
