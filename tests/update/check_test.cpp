/*
 * Tests CUpdateModule::CheckVersion against a local interface server whose reply each case sets
 * with SetServerConfig. Every case resets the data folder so the log holds only this check. It
 * then builds a fresh module, runs the check and compares four things: the result, the check
 * address built, the download address taken from the reply, and the exact log messages. The last
 * test covers ErrorTextForLog, which the transport-error test relies on for its 254-unit bound.
 */
#include <gtest/gtest.h>

#include "update/updatemodule.h"
#include "update_test_support.h"

namespace qelmar {
namespace {

using test::Json;
using test::kSep;

const std::string kCheckPath = "clientversion.php?g=somu&v=";

CUpdateModule NewModule() {
    return CUpdateModule(kSep + "zrsomutmp.exe", kSep + "plenk" + kSep + "somu" + kSep);
}

// The messages of a check that ends in "no update".
std::vector<std::string> NoUpdate(const std::string& status, const std::string& reply) {
    // An empty status leaves out the status line; that is the shape of a failure before any reply.
    // The last two lines close each no-update check here.
    std::vector<std::string> lines;
    if (!status.empty()) lines.push_back("Http QueryInfoStatusCode:" + status);
    lines.push_back("Server response check version msg:" + reply);
    lines.push_back("Finish Update.");
    lines.push_back("=====================");
    return lines;
}

TEST(VersionCheck, RepliesAndWhatTheyMean) {
    const std::string url = test::ServerUrl();
    // Without the server's address none of the cases can run.
    ASSERT_FALSE(url.empty()) << "no interface server; run through ctest";
    const std::string address = "http://127.0.0.1/download/Qelmar.exe";
    std::string longReply = address + "?";
    // 3000 bytes is more than the 1024 of the "exactly one read" case, so this reply is expected
    // to arrive over several reads and still be taken whole.
    longReply.resize(3000, 'a');
    std::string kiloReply = address + "?";
    kiloReply.resize(1024, 'k');
    std::string largestReply = address + "?";
    // A reply of exactly kMaxCheckReplySize bytes is still believed; one byte more is refused in
    // OverlongRepliesMeanNoUpdate.
    largestReply.resize(kMaxCheckReplySize, 'm');
    const struct {
        const char* name;
        std::string config;  // the server's reply
        bool update;
        std::string download;  // m_strDownloadUrl when update
        // Between them the cases fix the reading of a reply. Five characters mean no update and
        // six mean one, and a minus after a blank still means none. Trailing CR, LF and blanks are
        // cut both from the address and from the logged reply. A 404 body is not read at all,
        // while 399 is read like 200.
        std::vector<std::string> lines;
    } cases[] = {
        {"minus one", R"({"body": "-1"})", false, "", NoUpdate("200", "-1")},
        {"five characters", R"({"body": "12345"})", false, "", NoUpdate("200", "12345")},
        {"six characters",
         R"({"body": "123456"})",
         true,
         "123456",
         {"Http QueryInfoStatusCode:200", "Server response check version msg:123456"}},
        {"negative after a blank", R"({"body": " -12345"})", false, "", NoUpdate("200", " -12345")},
        // A reply printed as a line: the line end is no part of the address.
        {"address with CR LF",
         "{\"body\": " + Json(address + "\r\n") + "}",
         true,
         address,
         {"Http QueryInfoStatusCode:200", "Server response check version msg:" + address}},
        {"address with LF and blanks",
         "{\"body\": " + Json(address + " \t\n") + "}",
         true,
         address,
         {"Http QueryInfoStatusCode:200", "Server response check version msg:" + address}},
        {"minus one with CR LF", R"({"body": "-1\r\n"})", false, "", NoUpdate("200", "-1")},
        {"3000-byte reply read whole",
         "{\"body\": " + Json(longReply) + "}",
         true,
         longReply,
         {"Http QueryInfoStatusCode:200", "Server response check version msg:" + longReply}},
        {"reply of exactly one read",
         "{\"body\": " + Json(kiloReply) + "}",
         true,
         kiloReply,
         {"Http QueryInfoStatusCode:200", "Server response check version msg:" + kiloReply}},
        {"the largest reply believed",
         "{\"body\": " + Json(largestReply) + "}",
         true,
         largestReply,
         {"Http QueryInfoStatusCode:200", "Server response check version msg:" + largestReply}},
        {"404 is not read", "{\"status\": 404, \"body\": " + Json(address) + "}", false, "",
         NoUpdate("404", "")},
        {"399 is read like 200",
         "{\"status\": 399, \"body\": " + Json(address) + "}",
         true,
         address,
         {"Http QueryInfoStatusCode:399", "Server response check version msg:" + address}},
        {"empty reply", R"({"body": ""})", false, "", NoUpdate("200", "")},
        // "http://a/b", a zero byte, "zzz": the text ends at the zero.
        {"text ends at a zero byte",
         R"({"body_b64": "aHR0cDovL2EvYgB6enp6"})",
         true,
         "http://a/b",
         {"Http QueryInfoStatusCode:200", "Server response check version msg:http://a/b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        test::SetServerConfig(c.config);
        CUpdateModule module = NewModule();
        // True only when the reply was taken as an address, which then sits in m_strDownloadUrl.
        EXPECT_EQ(module.CheckVersion(url, kCheckPath, "1.0.0.0"), c.update);
        // Base, a slash and the path are joined, with the version text added unchanged.
        EXPECT_EQ(module.m_strCheckUrl, url + "/" + kCheckPath + "1.0.0.0");
        EXPECT_EQ(module.m_strDownloadUrl, c.download);
        EXPECT_EQ(test::LogMessages(), c.lines) << test::Lines(test::LogMessages());
    }
}

// Each case fails before any reply arrives, so no status code is logged.
TEST(VersionCheck, TransportErrorsAreLoggedAndMeanNoUpdate) {
    const std::string url = test::ServerUrl();
    const struct {
        const char* name;
        std::string base;
        std::string config;
    } cases[] = {
        {"nothing listens", "http://127.0.0.1:1", "{}"},
        {"connection dropped without a reply", url, R"({"close": true})"},
        {"not an http address", "ftp://127.0.0.1", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        test::SetServerConfig(c.config);
        CUpdateModule module = NewModule();
        EXPECT_FALSE(module.CheckVersion(c.base, kCheckPath, "1.0.0.0"));
        std::vector<std::string> lines = test::LogMessages();
        // The five lines are the exception marker, the error text, and the three lines of
        // NoUpdate("", "").
        ASSERT_EQ(lines.size(), 5u) << test::Lines(lines);
        EXPECT_EQ(lines[0], "Try Download File Exception");
        EXPECT_FALSE(lines[1].empty());  // the platform's text for the error
        // The error text is bounded in UTF-16 units, as ErrorTextForLog shows at the end of the
        // file.
        EXPECT_LE(Utf8ToUtf16(lines[1]).size(), 254u);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), NoUpdate("", ""));
    }
}

// A lying server: a reply longer than any address is not believed, and reading stops there.
TEST(VersionCheck, OverlongRepliesMeanNoUpdate) {
    const std::string url = test::ServerUrl();
    for (std::size_t size : {kMaxCheckReplySize + 1, std::size_t{4} << 20}) {
        SCOPED_TRACE(size);
        test::ResetDataFolder(true);
        test::SetServerConfig("{\"body\": " + Json("http://a/" + std::string(size - 9, '7')) + "}");
        CUpdateModule module = NewModule();
        EXPECT_FALSE(module.CheckVersion(url, kCheckPath, "1.0.0.0"));
        EXPECT_EQ(module.m_strDownloadUrl, "");
        // Here a status was read, so its line comes first, ahead of the exception and the size
        // message.
        std::vector<std::string> expected = {"Http QueryInfoStatusCode:200",
                                             "Try Download File Exception",
                                             "The reply is longer than 65536 bytes"};
        for (const auto& line : NoUpdate("", "")) expected.push_back(line);
        EXPECT_EQ(test::LogMessages(), expected) << test::Lines(test::LogMessages());
    }
}

// A reply that crawls ends at the check's deadline; one announced as longer than any
// address is not read at all. Either way: no update, and the login goes on.
TEST(VersionCheck, CrawlingAndOverlongAnnouncedRepliesMeanNoUpdate) {
    const std::string url = test::ServerUrl();
    const std::string address = Json("http://127.0.0.1/download/Qelmar.exe");
    // The third value, 2000, is the deadline named in the expected timeout message.
    const HttpTimeouts shortDeadline{5000, 5000, 2000};  // the check's 30 s, shortened
    const struct {
        const char* name;
        std::string config;
        std::string error;
    } cases[] = {
        {"a byte every 100 ms", "{\"trickle_ms\": 100, \"body\": " + address + "}",
         "Operation timed out: the request took longer than 2000 milliseconds"},
        {"one byte more than a reply may have announced",
         "{\"trickle_ms\": 100, \"length\": \"65537\", \"body\": " + address + "}",
         "The reply is longer than 65536 bytes"},
        {"a terabyte announced",
         "{\"trickle_ms\": 100, \"length\": \"1099511627776\", \"body\": " + address + "}",
         "The reply is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        test::SetServerConfig(c.config);
        CUpdateModule module = NewModule();
        // Set after construction and before the check, so that this check uses the shortened
        // deadline.
        module.m_checkTimeouts = shortDeadline;
        EXPECT_FALSE(module.CheckVersion(url, kCheckPath, "1.0.0.0"));
        EXPECT_EQ(module.m_strDownloadUrl, "");
        std::vector<std::string> expected = {"Http QueryInfoStatusCode:200",
                                             "Try Download File Exception", c.error};
        for (const auto& line : NoUpdate("", "")) expected.push_back(line);
        EXPECT_EQ(test::LogMessages(), expected) << test::Lines(test::LogMessages());
    }
    // Puts back an empty config so the trickling reply does not reach later tests.
    test::SetServerConfig("{}");
}

TEST(VersionCheck, VersionTextGoesIntoTheAddressUnescaped) {
    const std::string url = test::ServerUrl();
    test::ResetDataFolder(true);
    test::SetServerConfig(R"({"body": "-1"})");
    CUpdateModule module = NewModule();
    // A version text with blanks: the address keeps them as they are.
    EXPECT_FALSE(module.CheckVersion(url, kCheckPath, "None VerSion Supprot"));
    EXPECT_EQ(module.m_strCheckUrl, url + "/clientversion.php?g=somu&v=None VerSion Supprot");
    // The server's request record shows that the v parameter arrived with the same text.
    const std::string seen = test::Fetch(url + "/_control/requests");
    EXPECT_NE(seen.find("\"v\": \"None VerSion Supprot\""), std::string::npos) << seen;
}

TEST(VersionCheck, ErrorTextsAreCutTo254Characters) {
    EXPECT_EQ(ErrorTextForLog("short"), "short");
    // 300 ASCII characters are cut to 254 UTF-16 units.
    EXPECT_EQ(Utf8ToUtf16(ErrorTextForLog(std::string(300, 'x'))).size(), 254u);
    std::string cjk;
    for (int i = 0; i < 300; ++i) cjk += "错";
    // Each CJK character is one UTF-16 unit but three UTF-8 bytes, so 254 characters give 762
    // bytes and the cut falls between whole characters.
    EXPECT_EQ(ErrorTextForLog(cjk).size(), 254u * 3);
}

}  // namespace
}  // namespace qelmar
