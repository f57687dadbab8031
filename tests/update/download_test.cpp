#include <gtest/gtest.h>

#include "base/process.h"
#include "update/fileinfo.h"
#include "update/updatemodule.h"
#include "update_test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qelmar {
namespace {

using test::kSep;

CUpdateModule NewModule() {
    return CUpdateModule(kSep + "zrsomutmp.exe", kSep + "plenk" + kSep + "somu" + kSep);
}

std::string Md5Of(const std::string& bytes) {
    const std::string path = ResFolderPath() + kSep + "md5-probe";
    test::WriteBytes(path, bytes);
    std::string md5;
    GetFileMd5(path, md5);
    RemoveFile(path);
    return md5;
}

std::vector<std::string> Complete(const std::string& url, long status, size_t size) {
    return {"ExcuUpdate,URL=" + url, Format("Http QueryInfoStatusCode:%ld", status),
            "Content length:" + std::to_string(size),
            "Finish download,file size=" + std::to_string(size),
            "Finish download,file md5=" + Md5Of(test::Body(size))};
}

TEST(LauncherDownload, BodiesAndHowTheyEnd) {
    const std::string server = test::ServerUrl();
    ASSERT_FALSE(server.empty()) << "no interface server; run through ctest";
    auto at = [&server](const std::string& path) { return server + "/download/" + path; };
    const std::string missing = "<missing>";
    const struct {
        const char* name;
        std::string url;
        std::vector<std::string> lines;  // after the download
        bool complete;
        std::string file;  // the temporary launcher after the download
    } cases[] = {
        {"announced length arrives", at("body_1000000.bin"),
         Complete(at("body_1000000.bin"), 200, 1000000), true, test::Body(1000000)},
        {"1024 bytes: a full read, then a read of 0", at("body_1024.bin"),
         Complete(at("body_1024.bin"), 200, 1024), true, test::Body(1024)},
        {"exactly one transfer buffer", at("body_262144.bin"),
         Complete(at("body_262144.bin"), 200, kTransferBufferSize), true,
         test::Body(kTransferBufferSize)},
        {"one byte more than a transfer buffer", at("body_262145.bin"),
         Complete(at("body_262145.bin"), 200, kTransferBufferSize + 1), true,
         test::Body(kTransferBufferSize + 1)},
        {"206 is accepted like 200", at("206/body_1000000.bin"),
         Complete(at("206/body_1000000.bin"), 206, 1000000), true, test::Body(1000000)},
        {"399 is accepted like 200", at("status/399/body_1000.bin"),
         Complete(at("status/399/body_1000.bin"), 399, 1000), true, test::Body(1000)},
        {"slow pieces", at("slow/5/body_262144.bin"),
         Complete(at("slow/5/body_262144.bin"), 200, 262144), true, test::Body(262144)},
        {"no Content-Length: nothing is downloaded",
         at("nolength/body_1000.bin"),
         {"ExcuUpdate,URL=" + at("nolength/body_1000.bin"), "Http QueryInfoStatusCode:200",
          "Content length:0", "ERROR!Before download dwFileSize == dwToatlSize,exit"},
         false,
         ""},
        {"chunked: no Content-Length either",
         at("chunked/body_1000.bin"),
         {"ExcuUpdate,URL=" + at("chunked/body_1000.bin"), "Http QueryInfoStatusCode:200",
          "Content length:0", "ERROR!Before download dwFileSize == dwToatlSize,exit"},
         false,
         ""},
        {"empty file",
         at("body_0.bin"),
         {"ExcuUpdate,URL=" + at("body_0.bin"), "Http QueryInfoStatusCode:200", "Content length:0",
          "ERROR!Before download dwFileSize == dwToatlSize,exit"},
         false,
         ""},
        {"connection closes after half the body",
         at("half/body_1000000.bin"),
         {"ExcuUpdate,URL=" + at("half/body_1000000.bin"), "Http QueryInfoStatusCode:200",
          "Content length:1000000"},
         false,
         test::Body(500000)},
        {"404",
         at("status/404/body_1000.bin"),
         {"ExcuUpdate,URL=" + at("status/404/body_1000.bin"), "Http QueryInfoStatusCode:404"},
         false,
         missing},
        {"no such file",
         at("nothing_here.bin"),
         {"ExcuUpdate,URL=" + at("nothing_here.bin"), "Http QueryInfoStatusCode:404"},
         false,
         missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        CUpdateModule module = NewModule();
        EXPECT_EQ(module.DownloadLauncher(c.url), c.complete);
        EXPECT_EQ(test::LogMessages(), c.lines) << test::Lines(test::LogMessages());
        EXPECT_TRUE(test::ReadBytes(module.m_strTempExe) == c.file)
            << test::ReadBytes(module.m_strTempExe).size() << " bytes";
    }
}

// A server that lies about the length or sends without end fills no disk, and one that
// crawls holds the login window only up to the request's deadline or minimum speed: each
// is a failed download, logged, with nothing left in the cache folder and no hand-over.
// (Endless bodies stop on their own after 64 MB, so that a launcher that reads them
// whole still ends the test.)
TEST(LauncherDownload, LyingAndCrawlingServersAreGivenUpOn) {
    const std::string server = test::ServerUrl();
    ASSERT_FALSE(server.empty()) << "no interface server; run through ctest";
    auto at = [&server](const std::string& path) { return server + "/download/" + path; };
    const std::string missing = "<missing>";
    const std::string beyond = std::to_string(kMaxDownloadSize + 1);
    const std::string bound = std::to_string(kMaxDownloadSize);
    // The deadline and the minimum speed of the shipped download, shortened.
    const HttpTimeouts deadline{5000, 5000, 3000};
    const HttpTimeouts minimumSpeed{5000, 5000, 0, 100, 1500};
    auto failed = [](const std::string& url, const std::string& length, const std::string& error) {
        return std::vector<std::string>{"ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
                                        Format("Content length:%ld", LeadingLong(length)),
                                        "Try Download File Exception", error};
    };
    const std::string tooLong = "The announced length is more than " + bound + " bytes";
    // A body that runs on past its Content-Length until the connection closes: libcurl
    // ends the body at the announced length, and the launcher never sees the rest;
    // WinINet under Wine reads on to the close, so there the download stops at the first
    // byte too many.
    const std::string pastLength = at("endless/67108864/nosig/body_1000.bin");
#ifdef _WIN32
    const std::vector<std::string> pastLengthLines =
        failed(pastLength, "1000", "More than the announced 1000 bytes arrived");
#else
    std::vector<std::string> pastLengthLines = Complete(pastLength, 200, 1000);
    pastLengthLines.push_back("ERROR!Signature check failed,no hand-over:no signature: status 404");
#endif
    std::vector<std::string> steadyLines =
        Complete(at("slow/50/nosig/body_262144.bin"), 200, 262144);
    steadyLines.push_back("ERROR!Signature check failed,no hand-over:no signature: status 404");
    const struct {
        const char* name;
        std::string url;
        HttpTimeouts timeouts;
        std::vector<std::string> lines;
        std::string file;  // the temporary launcher afterwards
    } cases[] = {
        {"a terabyte announced, then no end",
         at("length/1099511627776/endless/67108864/body_1000.bin"), kDownloadTimeouts,
         failed(at("length/1099511627776/endless/67108864/body_1000.bin"), "1099511627776",
                tooLong),
         missing},
        {"one byte more than the bound announced", at("length/" + beyond + "/body_1000.bin"),
         kDownloadTimeouts, failed(at("length/" + beyond + "/body_1000.bin"), beyond, tooLong),
         missing},
        // The bound itself is believed: the body ends short, as a closed connection does.
        {"the bound announced",
         at("length/" + bound + "/body_1000.bin"),
         kDownloadTimeouts,
         {"ExcuUpdate,URL=" + at("length/" + bound + "/body_1000.bin"),
          "Http QueryInfoStatusCode:200", "Content length:" + bound},
         test::Body(1000)},
        {"a chunked body without end beside a small length",
         at("length/1000/chunked/endless/67108864/body_1000.bin"), kDownloadTimeouts,
         failed(at("length/1000/chunked/endless/67108864/body_1000.bin"), "1000",
                "More than the announced 1000 bytes arrived"),
         missing},
        {"one byte more than announced, chunked", at("length/999/chunked/body_1000.bin"),
         kDownloadTimeouts,
         failed(at("length/999/chunked/body_1000.bin"), "999",
                "More than the announced 999 bytes arrived"),
         missing},
        {"a body past its Content-Length", pastLength, kDownloadTimeouts, pastLengthLines, missing},
        {"a byte every 100 ms: the deadline", at("trickle/100/body_1000000.bin"), deadline,
         failed(at("trickle/100/body_1000000.bin"), "1000000",
                "Operation timed out: the request took longer than 3000 milliseconds"),
         missing},
        {"a byte every 100 ms: below the minimum speed", at("trickle/100/body_1000000.bin"),
         minimumSpeed,
         failed(at("trickle/100/body_1000000.bin"), "1000000",
                "Operation too slow: less than 100 bytes a second over 1500 milliseconds"),
         missing},
        // Pieces that come steadily (4 KB every 50 ms, for more than two of the speed's
        // stretches) are well above the minimum speed: the whole body arrives (and, having
        // no signature, is not started).
        {"steady pieces pass the minimum speed", at("slow/50/nosig/body_262144.bin"), minimumSpeed,
         steadyLines, missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        CUpdateModule module = NewModule();
        module.m_downloadTimeouts = c.timeouts;
        module.m_signatureTimeouts = c.timeouts;
        module.ExcuUpdate(c.url);  // returns: nothing is handed over
        EXPECT_EQ(test::LogMessages(), c.lines) << test::Lines(test::LogMessages());
        EXPECT_TRUE(test::ReadBytes(module.m_strTempExe) == c.file)
            << test::ReadBytes(module.m_strTempExe).size() << " bytes";
    }
}

TEST(LauncherDownload, TransportErrorsAreLogged) {
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"nothing listens", "http://127.0.0.1:1/download/x.exe"},
        {"a check reply that is no address", "123456"},
        {"an address with its line end", test::ServerUrl() + "/download/body_1000.bin\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        CUpdateModule module = NewModule();
        EXPECT_FALSE(module.DownloadLauncher(c.url));
        std::vector<std::string> lines = test::LogMessages();
        ASSERT_EQ(lines.size(), 3u) << test::Lines(lines);
        EXPECT_EQ(lines[0], "ExcuUpdate,URL=" + c.url);
        EXPECT_EQ(lines[1], "Try Download File Exception");
        EXPECT_FALSE(lines[2].empty());
    }
}

TEST(LauncherDownload, OnlyASignedLauncherIsKept) {
    const std::string server = test::ServerUrl();
    const std::string rejected = "ERROR!Signature check failed,no hand-over:";
    const struct {
        const char* name;
        std::string url;
        bool accepted;
        std::string reason;
        HttpTimeouts timeouts = kSignatureTimeouts;
    } cases[] = {
        {"matching signature", server + "/download/body_1000000.bin", true, ""},
        {"signature of another key or file", server + "/download/badsig/body_1000000.bin", false,
         "the signature does not match"},
        {"no signature", server + "/download/nosig/body_1000000.bin", false,
         "no signature: status 404"},
        {"signature cannot be fetched", "http://127.0.0.1:1/download/body_1000000.bin", false,
         "no signature: "},
        // The right signature, but announced as larger than any signature is: not read.
        {"signature announced as a terabyte",
         server + "/download/length/1099511627776/body_1000000.bin", false,
         "the signature is too large"},
        {"signature one byte every 100 ms", server + "/download/trickle/100/body_1000000.bin",
         false, "no signature: Operation timed out: the request took longer than 2000 milliseconds",
         HttpTimeouts{5000, 5000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        CUpdateModule module = NewModule();
        module.m_signatureTimeouts = c.timeouts;
        test::WriteBytes(module.m_strTempExe, test::Body(1000000));
        EXPECT_EQ(module.VerifyLauncher(c.url), c.accepted);
        std::vector<std::string> lines = test::LogMessages();
        if (c.accepted) {
            EXPECT_TRUE(lines.empty()) << test::Lines(lines);
            EXPECT_TRUE(FileExists(module.m_strTempExe));
        } else {
            ASSERT_EQ(lines.size(), 1u) << test::Lines(lines);
            EXPECT_EQ(lines[0].substr(0, rejected.size() + c.reason.size()), rejected + c.reason);
            // An unverified program is not left ready to start.
            EXPECT_FALSE(PathExists(module.m_strTempExe));
        }
    }
}

TEST(LauncherDownload, SilenceEndsInATimeOut) {
    const std::string server = test::ServerUrl();
    // The download's own limit is 30 s; the same request layer with a short one.
    const HttpTimeouts shortWait{5000, 1000};
    {
        SCOPED_TRACE("body stops after its first bytes");
        HttpGet get;
        ASSERT_TRUE(get.Open(server + "/download/stall/20/body_1000000.bin", shortWait))
            << get.Error();
        EXPECT_EQ(get.StatusCode(), 200);
        std::vector<char> buf(kTransferBufferSize);
        long long n = get.Read(buf.data(), buf.size());
        if (n > 0) n = get.Read(buf.data(), buf.size());
        EXPECT_EQ(n, -1);
        EXPECT_FALSE(get.Error().empty());
    }
    {
        SCOPED_TRACE("reply headers do not come");
        test::SetServerConfig(R"({"body": "-1", "delay_ms": 20000})");
        HttpGet get;
        EXPECT_FALSE(get.Open(server + "/clientversion.php?g=somu&v=1", shortWait));
        EXPECT_FALSE(get.Error().empty());
        test::SetServerConfig("{}");
    }
}

#ifndef _WIN32
// A full disk, from /dev/full standing in for the temporary launcher (no such device
// under Wine).
TEST(LauncherDownload, WriteErrorIsLogged) {
    const std::string server = test::ServerUrl();
    test::ResetDataFolder(true);
    CUpdateModule module = NewModule();
    ASSERT_EQ(::symlink("/dev/full", module.m_strTempExe.c_str()), 0);
    EXPECT_FALSE(module.DownloadLauncher(server + "/download/body_1000000.bin"));
    EXPECT_EQ(test::LogMessages(),
              (std::vector<std::string>{"ExcuUpdate,URL=" + server + "/download/body_1000000.bin",
                                        "Http QueryInfoStatusCode:200", "Content length:1000000",
                                        "Try Download File Exception", "No space left on device"}));
    RemoveFile(module.m_strTempExe);
}
#endif

TEST(UpdateModule, SetUpPathsAndLeftovers) {
    test::ResetDataFolder(true);
    const std::string cache = AppDataFolder() + kSep + "cache";
    CreateFolder(cache);
    test::WriteBytes(cache + kSep + "zrsomutmp.exe", "left by an earlier run");
    CUpdateModule module = NewModule();
    EXPECT_EQ(module.m_strTempExe, cache + kSep + "zrsomutmp.exe");
    EXPECT_FALSE(PathExists(module.m_strTempExe));
    EXPECT_EQ(module.m_strInstalledExe, InstalledLauncherPath());
    EXPECT_EQ(module.m_strDataDir, kSep + "plenk" + kSep + "somu" + kSep);
    EXPECT_EQ(module.m_strCheckUrl, "");
    EXPECT_EQ(module.m_strDownloadUrl, "");
}

}  // namespace
}  // namespace qelmar
