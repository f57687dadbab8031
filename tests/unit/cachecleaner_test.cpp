// The cache cleaner on a real folder tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/fileutil.h"
#include "base/text.h"
#include "gamewindow/cachecleaner.h"
#include "gamewindow/debugout.h"
#include "test_support.h"
#include "undeletable.h"

namespace qelmar {
namespace {

namespace fs = std::filesystem;
using test::kSep;

// Fixture that builds a real folder tree under the test binary folder and captures every debug
// line the cleaner writes, so tests can check both what is left on disk and the exact text
// reported, "\r\n" endings included.
class CacheCleanerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = test::TestBinDir() + kSep + "cleaner_tree";
        outside = test::TestBinDir() + kSep + "cleaner_outside";
        std::error_code ec;
        // Leftovers from an earlier or crashed run are removed first; the error_code overload
        // keeps a missing folder from throwing.
        fs::remove_all(FsPath(root), ec);
        fs::remove_all(FsPath(outside), ec);
        fs::create_directories(FsPath(root), ec);
        // Only the root is created here; the outside folder is made by the tests that need it.
        SetDebugOutputSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The sink is reset so no later test pushes lines into this fixture after it is destroyed.
        SetDebugOutputSink({});
        std::error_code ec;
        fs::remove_all(FsPath(root), ec);
        fs::remove_all(FsPath(outside), ec);
    }
    std::string P(const std::string& rel) const {
        std::string p = root;
        // A '/' is put in front of rel and every '/' is turned into the platform separator, so on
        // Windows P("sub/page.html") gives root + "\sub\page.html".
        for (char c : std::string(1, '/') + rel) p += c == '/' ? kPathSeparator : c;
        return p;
    }
    void File(const std::string& rel) {
        // Parent folders must exist before the file can be written.
        fs::create_directories(FsPath(P(rel)).parent_path());
        test::WriteBytes(P(rel), "cached " + rel);
    }
    void Folder(const std::string& rel) { fs::create_directories(FsPath(P(rel))); }
    static void MakeReadOnly(const std::string& path) {
        // Clearing the write bits for owner, group and others makes the entry read-only; on a
        // folder this is the "locked" case below.
        fs::permissions(FsPath(path),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    // Every entry left under the root, relative, with '/'.
    std::vector<std::string> Left() const {
        std::vector<std::string> left;
        for (auto it = fs::recursive_directory_iterator(FsPath(root));
             it != fs::recursive_directory_iterator(); ++it) {
            // generic_u8string always uses '/', so expectations read the same on every platform.
            std::string rel = fs::relative(it->path(), FsPath(root)).generic_u8string();
            left.push_back(rel);
        }
        // Directory iteration order is unspecified, so results are sorted before comparing.
        std::sort(left.begin(), left.end());
        return left;
    }
    // The order of lines among entries is not pinned down, so tests compare sorted copies and
    // check the first line on its own.
    std::vector<std::string> SortedLines() const {
        std::vector<std::string> l = lines;
        std::sort(l.begin(), l.end());
        return l;
    }

    std::string root, outside;
    std::vector<std::string> lines;
};

// The line written when the cleaner starts on an entry; the expectations below use a full path for
// folders and the bare name for files.
std::string Begin(const std::string& s) { return "开始清理" + s + "文件夹\r\n"; }

TEST_F(CacheCleanerTest, EmptiesTheTreeButKeepsDesktopIni) {
    File("entry1.bin");
    File("Desktop.INI");
    File("中文缓存.dat");
    File("sub/page.html");
    File("sub/desktop.ini");
    File("sub/deeper/image.png");
    Folder("empty");
    File("readonly.txt");
    MakeReadOnly(P("readonly.txt"));
    File("locked/inner.txt");  // a read-only folder keeps nothing of its own
    MakeReadOnly(P("locked"));

    EXPECT_TRUE(CleanFolder(root));

    // desktop.ini survives in any letter case, and "sub" stays only because it still holds one;
    // the empty, deeper and locked folders and the read-only files are all gone.
    EXPECT_EQ(Left(), (std::vector<std::string>{"Desktop.INI", "sub", "sub/desktop.ini"}));
    std::vector<std::string> expected = {
        Begin(root),        Begin(P("sub")),       Begin(P("sub/deeper")), Begin(P("empty")),
        Begin(P("locked")), Begin("entry1.bin"),   Begin("中文缓存.dat"),  Begin("page.html"),
        Begin("image.png"), Begin("readonly.txt"), Begin("inner.txt"),
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(), expected);
    EXPECT_EQ(lines.front(), Begin(root));  // the folder's own line comes first
}

TEST_F(CacheCleanerTest, AMissingFolderCannotBeListed) {
    // A missing folder makes CleanFolder return false, yet its start line is still written.
    EXPECT_FALSE(CleanFolder(P("nothing-here")));
    EXPECT_EQ(lines, std::vector<std::string>{Begin(P("nothing-here"))});
}

TEST_F(CacheCleanerTest, AFileThatCannotBeDeletedIsReportedAndTheRestGoesOn) {
    File("a-first.bin");
    File("b-in-use.bin");
    File("c-last.bin");
    int expectedError = 0;
    {
        test::UndeletableFile inUse(P("b-in-use.bin"));
        // Some platforms or users cannot hold a file against deletion, so the test is skipped
        // rather than failed there.
        if (!inUse.ok()) GTEST_SKIP() << "cannot make a file undeletable here";
        // The error code the cleaner is expected to print depends on how the helper blocked
        // deletion.
        expectedError = inUse.expectedError();
        EXPECT_TRUE(CleanFolder(root));
    }
    // The failure does not stop the loop: the files sorted before and after the blocked one are
    // both deleted.
    EXPECT_EQ(Left(), std::vector<std::string>{"b-in-use.bin"});
    std::vector<std::string> expected = {
        Begin(root), Begin("a-first.bin"), Begin("c-last.bin"),
        Format("***********删除文件:%s失败，错误代码:%d******************\r\n", "b-in-use.bin",
               expectedError)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(), expected);
}

#ifndef _WIN32
// Wine makes no links of its own, and its file calls take a Unix link for what it names.
TEST_F(CacheCleanerTest, LinksAreRemovedNeverFollowed) {
    // A file outside the root that must survive every case; a followed link would delete it.
    const std::string keep = outside + kSep + "players-file.txt";
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a link to a folder outside",
         [&] { fs::create_directory_symlink(FsPath(outside), FsPath(P("link-to-folder"))); }},
        {"a link to a file outside",
         [&] { fs::create_symlink(FsPath(keep), FsPath(P("link-to-file"))); }},
        {"a dangling link",
         [&] { fs::create_symlink(FsPath(P("nowhere")), FsPath(P("dangling"))); }},
        // A folder swapped for a link to the outside folder between the look at the entry
        // and the cleaning of the folder (the moment the cleaner says it starts on it).
        {"a folder that turns into a link while it is cleaned",
         [&] {
             File("sub/inner.txt");
             // The replaced sink swaps "sub" for a link to the outside folder at the moment the
             // cleaner announces it, after it has looked at the entry.
             SetDebugOutputSink([this](const std::string& line) {
                 lines.push_back(line);
                 if (line != Begin(P("sub"))) return;
                 fs::rename(FsPath(P("sub")), FsPath(outside + kSep + "moved-away"));
                 fs::create_directory_symlink(FsPath(outside), FsPath(P("sub")));
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case rebuilds both trees from scratch, since a case that fails could leave either
        // half cleaned.
        fs::remove_all(FsPath(root), ec);
        fs::remove_all(FsPath(outside), ec);
        fs::create_directories(FsPath(root));
        fs::create_directories(FsPath(outside));
        test::WriteBytes(keep, "keep me");
        c.plant();
        EXPECT_TRUE(CleanFolder(root));
        // The plain sink is put back because the last case replaced it.
        SetDebugOutputSink([this](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(test::ReadBytes(keep), "keep me");
        // The streamed message is only evaluated when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(Left().empty()) << Left().front();
    }
}
#endif

// Host that records the order of the worker's calls; CleanUrlCache reports failure, which must not
// stop the rest.
class RecordingHost : public CacheCleaningHost {
public:
    std::string folder;
    std::vector<std::string> calls;
    bool CleanUrlCache() override {
        calls.push_back("url cache");
        return false;
    }
    std::string InternetCacheFolder() override {
        calls.push_back("folder");
        return folder;
    }
    void ReportFinished() override { calls.push_back("finished"); }
};

TEST_F(CacheCleanerTest, TheWorkerCleansEntriesThenTheFolderAndAlwaysReports) {
    File("cache/entry.bin");
    RecordingHost host;
    host.folder = P("cache");
    // The worker returns 0 and calls the host in a fixed order: entries, then folder lookup, then
    // the finish report.
    EXPECT_EQ(CleanCacheThread(host), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"url cache", "folder", "finished"}));
    // The cache folder path is written before the folder is cleaned.
    EXPECT_EQ(lines, (std::vector<std::string>{"临时文件夹路径为:" + P("cache") + "\r\n",
                                               Begin(P("cache")), Begin("entry.bin")}));

    // Without a cache folder only the entries are cleaned, and the end is still reported.
    lines.clear();
    RecordingHost none;
    EXPECT_EQ(CleanCacheThread(none), 0);
    EXPECT_EQ(none.calls, (std::vector<std::string>{"url cache", "folder", "finished"}));
    // With the folder left unset, nothing is cleaned or logged, but the finish report still comes.
    EXPECT_TRUE(lines.empty());
}

TEST(CacheCleanerLines, ProbeTexts) {
    // The size appears only when a cache was found; otherwise the fixed "not found" text is used
    // and the size is ignored.
    EXPECT_EQ(UrlCacheFirstProbeLine(false, 0),
              "*******第一次查找缓存:未找到缓存。************\r\n");
    EXPECT_EQ(UrlCacheFirstProbeLine(true, 612),
              "*******第一次查找缓存:缓存大小为:612。************\r\n");
    EXPECT_EQ(UrlCacheSecondProbeLine(false, 0),
              "*******第二次查找缓存:未找到缓存。************\r\n");
    EXPECT_EQ(UrlCacheSecondProbeLine(true, 80),
              "*******第二次查找缓存:缓存大小为:80。************\r\n");
}

}  // namespace
}  // namespace qelmar
