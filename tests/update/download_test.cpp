#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "base/process.h"
#include "update/fileinfo.h"
#include "update/updatefile.h"
#include "update/updatemodule.h"
#include "update_test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

std::vector<std::string> Complete(const std::string& url, long status, const std::string& body) {
    return {"ExcuUpdate,URL=" + url, Format("Http QueryInfoStatusCode:%ld", status),
            "Content length:" + std::to_string(body.size()),
            "Finish download,file size=" + std::to_string(body.size()),
            "Finish download,file md5=" + Md5Of(body)};
}

std::vector<std::string> Complete(const std::string& url, long status, size_t size) {
    return Complete(url, status, test::Body(size));
}

// The log's lines from the `from`th on.
std::vector<std::string> LinesFrom(size_t from) {
    std::vector<std::string> lines = test::LogMessages();
    return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(from, lines.size())),
                                    lines.end());
}

// Every entry of a folder (names only); links are listed, not followed.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(FsPath(folder), ec), end; !ec && it != end;
         it.increment(ec))
        names.insert(it->path().filename().u8string());
    return names;
}

// The temporary launchers of the download folders in the update cache folder.
std::vector<std::string> TemporaryLaunchers() {
    std::vector<std::string> found;
    const std::string cache = AppDataFolder() + kSep + "cache";
    for (const std::string& name : Entries(cache))
        if (name.rfind("zrsomutmp-", 0) == 0 &&
            PathExists(cache + kSep + name + kSep + "zrsomutmp.exe"))
            found.push_back(cache + kSep + name + kSep + "zrsomutmp.exe");
    return found;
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
    const std::string body = server + "/download/body_1000000.bin";
    const std::string rejected = "ERROR!Signature check failed,no hand-over:";
    const struct {
        const char* name;
        std::string url;  // where the signature is looked for (+ ".sig")
        bool accepted;
        std::string reason;
        HttpTimeouts timeouts = kSignatureTimeouts;
    } cases[] = {
        {"matching signature", body, true, ""},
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
        ASSERT_TRUE(module.DownloadLauncher(body));
        const size_t downloadLines = test::LogMessages().size();
        EXPECT_EQ(module.VerifyLauncher(c.url), c.accepted);
        std::vector<std::string> lines = LinesFrom(downloadLines);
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

// Only a launcher of a higher version than the running one is handed over to: an older one,
// however well signed, would take back what the running one mended. A refusal is a failed
// download (logged, the file deleted) and the login goes on. The update runs in a child
// process, as a hand-over ends its process with code 0; a refusal returns, and the child
// then ends with a code of its own.
TEST(LauncherDownload, OnlyANewerLauncherIsHandedOver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kReturned = 23;
    const std::string running = GetFileVersionText(RunningProgramPath());
    ASSERT_EQ(running, "1.0.0.0");  // the test program carries the launcher's version block
    const struct {
        const char* name;
        const char* program;  // offered signed
        const char* version;
        bool handedOver;
    } cases[] = {
        {"a higher version", "fixture_install_v2_0_0_0", "2.0.0.0", true},
        {"higher by the last component", "fixture_install_v1_0_0_10", "1.0.0.10", true},
        {"the same version", "fixture_install_helper", "1.0.0.0", false},
        {"an older version", "fixture_install_v0_9_0_0", "0.9.0.0", false},
        {"no version block", "fixture_plain", "None VerSion Supprot", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        const std::string url = test::Offered(c.program);
        EXPECT_EXIT(
            {
                NewModule().ExcuUpdate(url);
                std::_Exit(kReturned);
            },
            ::testing::ExitedWithCode(c.handedOver ? 0 : kReturned), "");
        std::vector<std::string> expected =
            Complete(url, 200, test::ReadBytes(test::BuiltProgram(c.program)));
        if (!c.handedOver)
            expected.push_back(
                Format("ERROR!Version check failed,no hand-over:downloaded %s, "
                       "running %s",
                       c.version, running.c_str()));
        EXPECT_EQ(test::LogMessages(), expected) << test::Lines(test::LogMessages());
        // A refused launcher is not left ready to start.
        EXPECT_EQ(TemporaryLaunchers().size(), c.handedOver ? 1u : 0u);
    }
}

// The program started is the very file that was checked: another one put at its path after
// the check does not run. (Linux: the checked file is started by its open descriptor;
// Windows: it is held so that nothing can take its place.)
TEST(LauncherDownload, TheCheckedFileIsTheOneStarted) {
    const bool windows = kPathSeparator == '\\';
    const struct {
        const char* name;
        std::string program;  // records its command line in QELMAR_TEST_RECORD
    } cases[] = {
        {"a program", "fixture_install_helper"},
#ifndef _WIN32
        // A script runs through its interpreter, which opens it by its descriptor's name.
        {"a script", "record_args.sh"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        const std::string url = c.program.find('.') == std::string::npos
                                    ? test::Offered(c.program)
                                    : test::ServerUrl() + "/download/" + c.program;
        CUpdateModule module = NewModule();
        ASSERT_TRUE(module.DownloadLauncher(url));
        ASSERT_TRUE(module.VerifyLauncher(url));

        // Something else is put at the checked file's path: a program that says so.
        const std::string other = FolderOf(module.m_strTempExe) + kSep + "other";
        const std::string swapped = ResFolderPath() + kSep + "swapped";
        if (windows) {
            test::WriteBytes(other, test::ReadBytes(test::BuiltProgram("fixture_plain")));
        } else {
            test::WriteBytes(other, "#!/bin/sh\necho swapped > \"$QELMAR_TEST_RECORD\"\n");
            std::filesystem::permissions(FsPath(other), std::filesystem::perms::owner_all);
        }
        const unsigned long replaced = ReplaceByRename(other, module.m_strTempExe);
        // Linux lets a path be given to another file at any time; Windows refuses while held.
        EXPECT_EQ(replaced == 0, !windows) << replaced;

        const std::string record = ResFolderPath() + kSep + "record";
        const std::string installed = InstalledLauncherPath();
        {
            test::ScopedEnv env({{"QELMAR_TEST_RECORD", record}});
            ASSERT_TRUE(module.Downloaded().Start({"-d", installed}));
        }
        ASSERT_TRUE(test::WaitForFile(record));
        const std::string said = test::ReadBytes(record);
        EXPECT_NE(said.find("-d"), std::string::npos) << said;
        EXPECT_NE(said.find(installed), std::string::npos) << said;
        EXPECT_EQ(said.find("swapped"), std::string::npos) << said;
        RemoveFile(other);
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
// A write that fails (a file size limit below the body, as a full disk would; Wine has no
// such limit): the error is logged and no hand-over follows. In a child process, whose
// limit it is.
TEST(LauncherDownload, WriteErrorIsLogged) {
    const std::string url = test::ServerUrl() + "/download/body_1000000.bin";
    test::ResetDataFolder(true);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CUpdateModule module = NewModule();
        ::_exit(module.DownloadLauncher(url) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::LogMessages(),
              (std::vector<std::string>{"ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
                                        "Content length:1000000", "Try Download File Exception",
                                        "File too large"}));
}
#endif

// What earlier runs, or anyone else, left in the update cache folder goes at the start of a
// run, links as links: nothing is followed, and the download goes into a new folder of the
// run's own, never through anything that was there.
TEST(UpdateModule, SetUpClearsTheCacheAndDownloadsIntoAPrivateFolder) {
    const std::string cache = AppDataFolder() + kSep + "cache";
    const std::string outside = AppDataFolder() + kSep + "outside";
    const std::string legacy = cache + kSep + "zrsomutmp.exe";
    const std::string body = test::ServerUrl() + "/download/body_1000.bin";
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"nothing", [] {}},
        {"an old temporary launcher", [&] { test::WriteBytes(legacy, "left by an earlier run"); }},
        {"an earlier run's download",
         [&] {
             CreateFolder(cache + kSep + "zrsomutmp-a1b2c3");
             test::WriteBytes(cache + kSep + "zrsomutmp-a1b2c3" + kSep + "zrsomutmp.exe", "half");
         }},
#ifndef _WIN32  // Wine makes no links of its own and takes a Unix link for what it names
        {"a dangling link at the temporary launcher's path",
         [&] { ::symlink((outside + "/made-through-link").c_str(), legacy.c_str()); }},
        {"a link to a file outside at that path",
         [&] { ::symlink((outside + "/keep.txt").c_str(), legacy.c_str()); }},
        {"a link to a folder outside, named like a download folder",
         [&] { ::symlink(outside.c_str(), (cache + "/zrsomutmp-planted").c_str()); }},
        {"a download folder holding a link out",
         [&] {
             CreateFolder(cache + "/zrsomutmp-x");
             ::symlink((outside + "/keep.txt").c_str(),
                       (cache + "/zrsomutmp-x/zrsomutmp.exe").c_str());
         }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetDataFolder(true);
        std::error_code ec;
        std::filesystem::remove_all(FsPath(cache), ec);
        std::filesystem::remove_all(FsPath(outside), ec);
        CreateFolder(cache);
        CreateFolder(outside);
        test::WriteBytes(outside + kSep + "keep.txt", "keep");
        test::WriteBytes(cache + kSep + "zrsomutmpu.exe", "the uninstaller");
        c.plant();

        std::string folder;
        {
            CUpdateModule module = NewModule();
            folder = FolderOf(module.m_strTempExe);
            EXPECT_EQ(FileNameOf(module.m_strTempExe), "zrsomutmp.exe");
            EXPECT_EQ(FolderOf(folder), cache);
            EXPECT_EQ(FileNameOf(folder).rfind("zrsomutmp-", 0), 0u) << folder;
            EXPECT_EQ(module.m_strInstalledExe, InstalledLauncherPath());
            EXPECT_EQ(module.m_strDataDir, kSep + "plenk" + kSep + "somu" + kSep);
            EXPECT_EQ(module.m_strCheckUrl, "");
            EXPECT_EQ(module.m_strDownloadUrl, "");
            EXPECT_EQ(Entries(cache),
                      (std::set<std::string>{"zrsomutmpu.exe", FileNameOf(folder)}));
            EXPECT_TRUE(Entries(folder).empty());
#ifndef _WIN32
            struct stat st {};
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);  // the user's alone
#endif
            EXPECT_TRUE(module.DownloadLauncher(body));
            EXPECT_EQ(test::ReadBytes(module.m_strTempExe), test::Body(1000));
        }
        EXPECT_EQ(Entries(outside), std::set<std::string>{"keep.txt"});
        EXPECT_EQ(test::ReadBytes(outside + kSep + "keep.txt"), "keep");
        // A run that hands over to nothing leaves no empty folder behind.
        test::ResetDataFolder(true);
        { CUpdateModule module = NewModule(); }
        EXPECT_EQ(Entries(cache), (std::set<std::string>{"zrsomutmpu.exe"}));
    }
}

}  // namespace
}  // namespace qelmar
