// The launcher's own page for a page that did not load: the escaping of what it shows and
// the page of each kind of failure.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/text.h"
#include "browser/errorpage.h"

namespace qelmar {
namespace {

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ErrorPage, EscapesWhatWouldEndTextOrAnAttribute) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"http://127.0.0.1:8480/client/gamecode/somu/skin/as/",
         "http://127.0.0.1:8480/client/gamecode/somu/skin/as/"},
        {"a&b", "a&amp;b"},
        {"&amp;", "&amp;amp;"},  // text, not markup: an entity in it stays visible as typed
        {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
        {"\"onmouseover=\"x", "&quot;onmouseover=&quot;x"},
        {"'single'", "&#39;single&#39;"},
        {"游戏服务器?q=中文", "游戏服务器?q=中文"},  // UTF-8 passes unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped) << c.text;
}

TEST(ErrorPage, EachKindTellsItsOwnStoryWithTheRetryButton) {
    const std::string url = "http://127.0.0.1:8480/play_gamecode/somu/?server=1";
    std::set<std::string> headlines;
    for (LoadErrorKind kind : kAllLoadErrorKinds) {
        const ErrorPageText text = ErrorPageTextOf(kind);
        SCOPED_TRACE(text.headline);
        EXPECT_TRUE(headlines.insert(text.headline).second) << "headline shared by two kinds";
        ASSERT_GT(std::string(text.explanation).size(), 0u);

        const std::string html = ErrorPageHtml(kind, url);
        // The headline is the document's title (what a window title or a test reads) and the
        // page's heading; the explanation and the address are shown once.
        EXPECT_TRUE(Contains(html, Format("<title>%s</title>", text.headline)));
        EXPECT_TRUE(Contains(html, Format("<h1>%s</h1>", text.headline)));
        EXPECT_EQ(Occurrences(html, text.explanation), 1);
        EXPECT_EQ(Occurrences(html, url), 1);
        // One button, which reloads the page's own address.
        EXPECT_EQ(Occurrences(html, "<button"), 1);
        EXPECT_TRUE(
            Contains(html, Format("onclick=\"location.reload()\">%s</button>", kErrorPageRetry)));
        EXPECT_TRUE(Contains(html, "<meta charset=\"utf-8\">"));
        // Self-contained: nothing is fetched from anywhere, the failing server least of all.
        for (const char* outside : {"src=", "href=", "url(", "@import", "<link", "<script"})
            EXPECT_FALSE(Contains(html, outside)) << outside;
        EXPECT_EQ(html.rfind("</html>"), html.size() - 7);
    }
    EXPECT_STREQ(ErrorPageTextOf(LoadErrorKind::kCannotConnect).headline, "无法连接到游戏服务器");
    EXPECT_STREQ(kErrorPageRetry, "重新加载");
}

TEST(ErrorPage, AHostileAddressIsShownAsTextOnly) {
    // An address can carry anything a page put into it. Shown, it changes nothing of the
    // page but the text of the address: the page equals the page of a plain address with
    // that address's text replaced by the escaped one.
    const std::string plain = "http://example.test/plain";
    const std::string hostile[] = {
        "http://example.test/?a=\"><script>alert(1)</script>",
        "http://example.test/</div><button onclick='x()'>重新加载</button>",
        "http://example.test/'\"&<>&#39;",
        "</title><style>*{display:none}</style>",
    };
    for (LoadErrorKind kind : kAllLoadErrorKinds) {
        const std::string reference = ErrorPageHtml(kind, plain);
        for (const std::string& url : hostile) {
            SCOPED_TRACE(url);
            const std::string html = ErrorPageHtml(kind, url);
            EXPECT_EQ(html, Replaced(reference, plain, EscapeHtml(url)));
            EXPECT_FALSE(Contains(html, "<script"));
            EXPECT_EQ(Occurrences(html, "<button"), 1);
            EXPECT_EQ(Occurrences(html, "</title>"), 1);
        }
    }
}

}  // namespace
}  // namespace qelmar
