// Install step and uninstall, on real files in the test sandbox. The same tables run on
// both editions.
#include <gtest/gtest.h>

#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/process.h"
#include "install/firstrun.h"
#include "install/install.h"
#include "install/newercopy.h"
#include "install/settings.h"
#include "install/shortcut.h"
#include "install/uninstall.h"
#include "install_test_support.h"
#include "update/fileinfo.h"

namespace qelmar {
namespace {

using test::kSep;

// Tests the launcher's install and uninstall logic against real files in the test sandbox. Version
// rules decide whether the running launcher replaces the installed copy or hands over to a newer
// one, and the command-line and desktop-entry helpers are checked on text tables. Install and
// uninstall runs are checked by taking folder-tree snapshots before and after, then comparing the
// difference. The file tests first reset the data folder or all install places through the test
// support helpers, so each case starts from a known sandbox. kExe holds the platform's program
// suffix, so the same path tables serve both editions.
const std::string kExe = QELMAR_EXE_SUFFIX;

// Pins the replace rule: components are compared as numbers one by one. An installed text without
// a usable version (empty, the no-version text, all zeros, letters) is outdated even against an
// unversioned running launcher. A versioned installed copy is never outdated against an
// unversioned one.
TEST(InstalledCopy, VersionsCompareComponentByComponent) {
    const struct {
        std::string installed, running;
        bool outdated;
    } cases[] = {
        {"1.0.0.0", "1.0.0.0", false},
        {"1.0.0.0", "1.0.0.1", true},
        {"1.0.0.1", "1.0.0.0", false},
        {"1.0.0.10", "2.0.0.0", true},
        {"2.0.0.0", "1.0.0.10", false},  // all digits run together would say 10010 > 2000
        {"1.0.0.9", "1.0.0.10", true},
        {"1.10.0.0", "1.9.9.9", false},
        {"1.2", "1.2.0.0", false},  // a missing component counts as 0
        {"1.2", "1.2.0.1", true},
        {"1.0.0.0 beta", "1.0.0.1", true},
        {"99999999999999999999999.0", "1.0", false},  // saturates, does not wrap
        // Missing or unversioned installed launchers are always replaced.
        {"", "1.0.0.0", true},
        {kNoVersionText, "1.0.0.0", true},
        {"0.0.0.0", "1.0.0.0", true},
        {"abc", "0.0.0.1", true},
        {"", kNoVersionText, true},
        // A running launcher without a version never replaces a versioned one.
        {"0.0.0.1", "", false},
        {"1.0.0.0", kNoVersionText, false},
    };
    // The streamed pair names the failing case in the gtest message, since the table itself
    // carries no labels.
    for (const auto& c : cases)
        EXPECT_EQ(InstalledCopyIsOutdated(c.installed, c.running), c.outdated)
            << c.installed << " vs " << c.running;
}

// Each case puts a real fixture launcher in place as the installed copy, then checks both the
// return value and the resulting bytes. A copy must leave exactly the running launcher's bytes; a
// refusal must leave the old bytes, or no file at all.
TEST(InstalledCopy, RefreshFollowsTheVersionRuleOnRealLaunchers) {
    const std::string v1 = test::Bin("qelmar");                      // 1.0.0.0
    const std::string v2 = test::Bin("fixture_install_v2_0_0_0");    // 2.0.0.0
    const std::string v10 = test::Bin("fixture_install_v1_0_0_10");  // 1.0.0.10
    const std::string plain = test::Bin("fixture_plain");            // no version block
    const std::string helper = test::Bin("fixture_install_helper");  // 1.0.0.0 too
    // Guards the fixtures themselves; if their version blocks differ from the noted texts, the
    // table below would silently test other comparisons.
    ASSERT_EQ(GetFileVersionText(v10), "1.0.0.10");
    ASSERT_EQ(GetFileVersionText(v2), "2.0.0.0");
    const struct {
        std::string installedFrom;  // "" = no installed launcher
        std::string running;
        bool copied;
    } cases[] = {
        {"", v1, true},  {plain, v1, true}, {v1, helper, false},
        {v1, v2, true},  {v2, v10, false},  {v10, v2, true},
        {v1, v10, true}, {v2, v1, false},   {v1, plain, false},
    };
    for (const auto& c : cases) {
        // Empties the data folder before every case, so the tree check at the end of the loop sees
        // only this case's files.
        ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
        const std::string installed = DataFolderPath() + kSep + "qelmar" + kExe;
        if (!c.installedFrom.empty()) test::CopyProgram(c.installedFrom, installed);
        // Snapshot of the prior state, the expected content whenever no copy should happen.
        const std::string before = test::ReadBytes(installed);

        EXPECT_EQ(RefreshInstalledCopy(c.running, installed), c.copied)
            << c.installedFrom << " <- " << c.running;
        EXPECT_EQ(test::ReadBytes(installed), c.copied ? test::ReadBytes(c.running) : before)
            << c.installedFrom << " <- " << c.running;
        // Written beside and renamed: nothing else is left in the folder.
        std::set<std::string> expected;
        // The launcher file exists afterwards only if it was copied or was already there. A
        // temporary file left by writing beside and renaming would appear as an extra name and
        // fail the tree comparison.
        if (c.copied || !c.installedFrom.empty()) expected.insert("qelmar" + kExe);
        EXPECT_EQ(test::Tree(DataFolderPath()), expected);
    }
    // The installed launcher started itself: nothing to copy, even when unversioned.
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string installed = DataFolderPath() + kSep + "qelmar" + kExe;
    test::CopyProgram(plain, installed);
    EXPECT_FALSE(RefreshInstalledCopy(installed, installed));
    EXPECT_EQ(test::ReadBytes(installed), test::ReadBytes(plain));
}

// Two failure kinds: a missing source, and a target in a folder that does not exist. Afterwards
// the unrelated existing target must keep its bytes, and no temporary file may be left in the data
// folder.
TEST(InstalledCopy, AFailedCopyLeavesTheTargetAlone) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string target = DataFolderPath() + kSep + "qelmar" + kExe;
    test::WriteBytes(target, "old launcher");
    EXPECT_FALSE(CopyFileAtomically(DataFolderPath() + kSep + "missing" + kExe, target));
    EXPECT_FALSE(CopyFileAtomically(
        test::Bin("qelmar"), DataFolderPath() + kSep + "no" + kSep + "such" + kSep + "folder"));
    EXPECT_EQ(test::ReadBytes(target), "old launcher");
    EXPECT_EQ(test::Tree(DataFolderPath()), std::set<std::string>{"qelmar" + kExe});
}

TEST(NewerInstalledCopy, VersionsCompareComponentByComponent) {
    const struct {
        std::string installed, running;
        bool newer;
    } cases[] = {
        {"2.0.0.0", "1.0.0.0", true},
        {"1.0.0.10", "1.0.0.9", true},
        {"1.0.0.10", "2.0.0.0", false},  // all digits run together would say 10010 > 2000
        {"1.10", "1.9.9.9", true},
        {"1.0.0.0", "1.0.0.0", false},
        {"1.0", "1.0.0.0", false},  // a missing component counts as 0
        {"1.0.0.1", "1.0", true},
        {"0.9.0.0", "1.0.0.0", false},
        // An installed launcher without a usable version is never newer.
        {"", "1.0.0.0", false},
        {kNoVersionText, "1.0.0.0", false},
        {"0.0.0.0", "", false},
        {"abc", "0.0.0.1", false},
        // Against a running program without a version, any versioned launcher is newer.
        {"0.0.0.1", kNoVersionText, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledCopyIsNewer(c.installed, c.running), c.newer)
            << c.installed << " vs " << c.running;
}

// Hand-over happens only when the running launcher lies outside the data folder as the file system
// resolves it, and the installed copy is strictly newer. The climbed path contains the data folder
// as text but resolves beside it, so it starts. The res path and the doubled separator both
// resolve inside, so they do not.
TEST(NewerInstalledCopy, OnlyANewerCopyAndOnlyFromOutsideTheDataFolder) {
    const std::string v1 = test::Bin("qelmar");                      // 1.0.0.0
    const std::string v2 = test::Bin("fixture_install_v2_0_0_0");    // 2.0.0.0
    const std::string v10 = test::Bin("fixture_install_v1_0_0_10");  // 1.0.0.10
    const std::string plain = test::Bin("fixture_plain");            // no version block
    const std::string same = test::Bin("fixture_install_helper");    // 1.0.0.0 too
    const std::string data = DataFolderPath();
    // A non-ASCII folder name with a blank checks that path handling survives such names.
    const std::string outside = AppDataFolder() + kSep + "下载 目录" + kSep + "qelmar" + kExe;
    const std::string below = data + kSep + "res" + kSep + "qelmar" + kExe;
    // Looks inside as text, lies beside the data folder.
    const std::string climbed = data + kSep + ".." + kSep + "下载" + kSep + "qelmar" + kExe;
    const std::string doubled = data + kSep + kSep + "res" + kSep + "qelmar" + kExe;
    const struct {
        std::string running;  // where the running launcher lies
        std::string runningFrom;
        std::string installedFrom;  // "" = no installed launcher
        bool starts;
    } cases[] = {
        {outside, v1, v2, true},    {outside, v1, v10, true},   // 1.0.0.10 > 1.0.0.0
        {outside, v10, v2, true},   {outside, v2, v10, false},  // older
        {outside, v1, same, false},                             // equal
        {outside, v1, "", false},   {outside, v1, plain, false}, {outside, plain, v1, true},
        {climbed, v1, v2, true},    {below, v1, v2, false},      {doubled, v1, v2, false},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(true));
        // The running copy gets its own folder, which is removed again at the end of the case, so
        // later cases start without it.
        test::MakeFolders(FolderOf(c.running));
        test::CopyProgram(c.runningFrom, c.running);
        const std::string installed = data + kSep + "qelmar" + kExe;
        if (!c.installedFrom.empty()) test::CopyProgram(c.installedFrom, installed);
        // The data folder as text may end in a separator.
        for (const std::string& folder : {data, data + kSep}) {
            EXPECT_EQ(ShouldStartInstalledCopy(c.running, folder, installed), c.starts)
                << c.running << " (" << c.runningFrom << ") with " << c.installedFrom
                << " installed, data folder " << folder;
        }
        test::RemoveTree(FolderOf(c.running));
    }
    // The installed launcher itself never starts itself.
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string installed = data + kSep + "qelmar" + kExe;
    test::CopyProgram(v2, installed);
    EXPECT_FALSE(ShouldStartInstalledCopy(installed, data, installed));
}

// CommandLineAfterProgram returns the raw remainder after the program token, leading blank
// included. Quotes toggle, so blanks between them do not end the program part. For the second
// quoted case, the quote opens after "a" and closes after "b", so the program part runs on to the
// blank before "-x". An unclosed quote swallows the rest, giving "".
TEST(NewerInstalledCopy, TheRestOfAWindowsCommandLineStaysAsItIs) {
    const struct {
        std::string line, rest;
    } cases[] = {
        {R"("C:\Users\p\Downloads\qelmar.exe" 1)", " 1"},
        {R"("C:\my games\qelmar.exe")", ""},
        {R"(C:\games\qelmar.exe 1  "two  words" x)", R"( 1  "two  words" x)"},
        {"C:\\games\\qelmar.exe\t1", "\t1"},
        // Quotes inside the program part go on to the next blank outside them.
        {R"("C:\a b"\qelmar.exe -x)", " -x"},
        {R"(C:\a" b"\qelmar.exe -x)", " -x"},
        {R"("C:\no end quote.exe 1)", ""},
        {"", ""},
        {"qelmar.exe ", " "},
        {R"("C:\下载\qelmar.exe" 游戏)", " 游戏"},
    };
    // Each case is labelled with its input line so a failure names it.
    for (const auto& c : cases) EXPECT_EQ(CommandLineAfterProgram(c.line), c.rest) << c.line;
}

// HidingCopy inserts NoDisplay=true and the hiding mark right after the [Desktop Entry] header,
// and drops any false NoDisplay or Hidden and any old mark. Other groups are kept, and a final
// newline is added. It gives nullopt when the entry is already hidden or has no [Desktop Entry]
// group. A NoDisplay=true in another group neither counts as hiding nor is removed, and "Hidden =
// false" with blanks around the sign is still recognised.
TEST(DesktopEntry, AHidingCopyKeepsTheSystemEntryAndHidesIt) {
    const std::string mark = std::string(desktopentry::kHidingMarkKey) + "=true\n";
    const std::string hide = "NoDisplay=true\n" + mark;
    const struct {
        std::string system;
        std::optional<std::string> copy;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Qelmar\nExec=/usr/games/qelmar\n",
         "[Desktop Entry]\n" + hide + "Type=Application\nName=Qelmar\nExec=/usr/games/qelmar\n"},
        // Comments before the group, other groups after it, no final new line.
        {"# packaged\n[Desktop Entry]\nName=Q\n[Desktop Action x]\nNoDisplay=true\nName=X",
         "# packaged\n[Desktop Entry]\n" + hide +
             "Name=Q\n[Desktop Action x]\nNoDisplay=true\n"
             "Name=X\n"},
        // A NoDisplay or Hidden that is false, and an old mark, give way to the copy's.
        {"[Desktop Entry]\nNoDisplay=false\nName=Q\nHidden = false\n" + mark,
         "[Desktop Entry]\n" + hide + "Name=Q\n"},
        // Not shown anyway: nothing to hide.
        {"[Desktop Entry]\nName=Q\nNoDisplay=true\n", std::nullopt},
        {"[Desktop Entry]\nName=Q\nHidden=true\n", std::nullopt},
        // No entry at all.
        {"", std::nullopt},
        {"[Desktop Action x]\nName=X\n", std::nullopt},
        {"Name=Q\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> copy = desktopentry::HidingCopy(c.system);
        EXPECT_EQ(copy, c.copy) << c.system;
        // Every produced copy must be recognised by IsHidingCopy, which is how a later run tells
        // its own copies apart.
        if (copy) {
            EXPECT_TRUE(desktopentry::IsHidingCopy(*copy)) << c.system;
        }
    }
    // The player's own entries are no copies of the launcher's.
    for (const std::string& text :
         {std::string("[Desktop Entry]\nName=Q\nNoDisplay=true\n"),
          "[Desktop Entry]\nName=Q\n" + std::string(desktopentry::kHidingMarkKey) + "=false\n",
          "[Other]\n" + mark, std::string()})
        EXPECT_FALSE(desktopentry::IsHidingCopy(text)) << text;
}

TEST(DesktopEntry, ExecQuotesTheTargetAndEscapesForTheFile) {
    // Exec values as they stand in the file: quoting first, then the escapes of a string
    // value on top (so a literal backslash in a quoted argument is four backslashes).
    const struct {
        std::string target;
        std::vector<std::string> arguments;
        std::string exec;
    } cases[] = {
        {"/home/u/.local/share/plenk/somu/qelmar",
         {"1"},
         R"("/home/u/.local/share/plenk/somu/qelmar" 1)"},
        {"/home/a b/qelmar", {"-u"}, R"("/home/a b/qelmar" -u)"},
        {"/h/say \"hi\"/q", {"1"}, R"("/h/say \\"hi\\"/q" 1)"},
        {"/h/back\\slash/q", {"1"}, R"("/h/back\\\\slash/q" 1)"},
        {"/h/100%/q", {"1"}, R"("/h/100%%/q" 1)"},
        {"/h/$HOME`id`/q", {"1"}, R"("/h/\\$HOME\\`id\\`/q" 1)"},
        {"/h/it's;#&|<>~*?()/q", {"1"}, R"("/h/it's;#&|<>~*?()/q" 1)"},
        {"/h/下载/卸载", {"1"}, R"("/h/下载/卸载" 1)"},
        {"/h/new\nline\ttab/q", {"1"}, R"("/h/new\nline\ttab/q" 1)"},
        {" /lead", {}, R"(" /lead")"},
        // Arguments are quoted only when they need it.
        {"/q", {"a b", "", "50%", "x\"y", "plain"}, R"("/q" "a b" "" 50%% "x\\"y" plain)"},
    };
    // The two steps are composed here in the same order the entry text uses them.
    for (const auto& c : cases)
        EXPECT_EQ(desktopentry::EscapeValue(desktopentry::ExecLine(c.target, c.arguments)), c.exec)
            << c.target;
}

// Text writes the keys in fixed order and leaves out the Icon line when the icon is empty. The
// Name value is escaped: a leading blank becomes \s and a backslash becomes \\. Unquoted "-u"
// shows that plain arguments stay bare.
TEST(DesktopEntry, WholeEntry) {
    EXPECT_EQ(
        desktopentry::Text("卸载-Qelmar", "/d/a b/qelmar", {"-u"}, "/d/a b/res/uninstall.ico"),
        "[Desktop Entry]\n"
        "Version=1.0\n"
        "Type=Application\n"
        "Name=卸载-Qelmar\n"
        "Exec=\"/d/a b/qelmar\" -u\n"
        "Icon=/d/a b/res/uninstall.ico\n"
        "Terminal=false\n");
    EXPECT_EQ(desktopentry::Text(" Q\\", "/q", {"1"}, ""),
              "[Desktop Entry]\nVersion=1.0\nType=Application\nName=\\sQ\\\\\n"
              "Exec=\"/q\" 1\nTerminal=false\n");
    // Splits on runs of blanks and keeps no empty pieces, so leading, trailing and doubled blanks
    // vanish.
    EXPECT_EQ(SplitArguments("  -u  1 "), (std::vector<std::string>{"-u", "1"}));
    EXPECT_EQ(SplitArguments(""), std::vector<std::string>{});
    const std::string ext = kShortcutExtension;
    // Strips the shortcut extension when present; a name without it comes back unchanged.
    EXPECT_EQ(desktopentry::NameOfLink("Brisel《Qelmar》" + ext), "Brisel《Qelmar》");
    EXPECT_EQ(desktopentry::NameOfLink("Qelmar"), "Qelmar");
    // The icon lies in a res folder beside the given program, however the program file is named.
    EXPECT_EQ(ShortcutIconPath("d" + kSep + "a b" + kSep + "q" + kExe),
              "d" + kSep + "a b" + kSep + "res" + kSep + "uninstall.ico");
}

// The install copies the running test binary into the data folder under the binary's own name,
// which is why the expected path ends in core_tests. The desktop snapshot is taken first, so
// exactly one new name may appear there.
TEST(Install, FirstStartOnACleanAccount) {
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    std::set<std::string> desktop = test::Tree(DesktopFolder(), test::kDesktopSkip);
    InstallLauncher();
    desktop.insert(DesktopShortcutName());
    EXPECT_EQ(test::Tree(DesktopFolder(), test::kDesktopSkip), desktop);

    const std::string installed = InstalledLauncherPath();
    EXPECT_EQ(installed,
              AppDataFolder() + kSep + "plenk" + kSep + "somu" + kSep + "core_tests" + kExe);
    EXPECT_EQ(test::ReadBytes(installed), test::ReadBytes(RunningProgramPath()));
    EXPECT_EQ(ReadSetting("Setting", "start", ""), "1001");
    EXPECT_TRUE(FileExists(ResFolderPath() + kSep + "uninstall.ico"));

    // Only the uninstall shortcut carries an explicit icon; the other two expect an empty icon.
    const std::string icon = DataFolderPath() + kSep + "res" + kSep + "uninstall.ico";
    const struct {
        std::string path;
        std::string argument;
        std::string icon;
    } shortcuts[] = {
        {DesktopFolder() + kSep + "Brisel《Qelmar》" + kShortcutExtension, "1", ""},
        {StartMenuGroupFolder() + kSep + "Qelmar" + kShortcutExtension, "1", ""},
        {StartMenuGroupFolder() + kSep + "卸载-Qelmar" + kShortcutExtension, "-u", icon},
    };
    for (const auto& s : shortcuts) {
        test::ShortcutInfo info = test::ReadShortcut(s.path);
        ASSERT_TRUE(info.read) << s.path;
        EXPECT_EQ(info.target, installed) << s.path;
        EXPECT_EQ(info.arguments, std::vector<std::string>{s.argument}) << s.path;
        EXPECT_EQ(info.icon, s.icon) << s.path;
    }
    // Nothing else appears in the menu.
    EXPECT_EQ(test::Tree(StartMenuBrandFolder()),
              (std::set<std::string>{"Qelmar/", "Qelmar/Qelmar" + std::string(kShortcutExtension),
                                     "Qelmar/卸载-Qelmar" + std::string(kShortcutExtension)}));
}

// On later starts the desktop shortcut is recreated only when missing, while both menu shortcuts
// and their group folder are rewritten every time.
TEST(Install, LaterStartsRepairTheDesktopAndRewriteTheMenu) {
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    InstallLauncher();
    const std::string desktop = DesktopShortcutPath();
    const std::string game = GameShortcutPath();
    const std::string uninstall = UninstallShortcutPath();
    const std::string installed = InstalledLauncherPath();
    // True only when the shortcut can be read, targets the installed launcher and carries exactly
    // the one expected argument.
    auto pointsAtLauncher = [&](const std::string& path, const char* argument) {
        test::ShortcutInfo info = test::ReadShortcut(path);
        return info.read && info.target == installed &&
               info.arguments == std::vector<std::string>{argument};
    };

    // A deleted desktop shortcut comes back.
    test::RemoveTree(desktop);
    InstallLauncher();
    EXPECT_TRUE(pointsAtLauncher(desktop, "1"));

    // A file of the desktop shortcut's name is never rewritten; the menu always is.
    test::WriteBytes(desktop, "the player's own");
    test::WriteBytes(game, "stale");
    test::RemoveTree(uninstall);
    InstallLauncher();
    EXPECT_EQ(test::ReadBytes(desktop), "the player's own");
    EXPECT_TRUE(pointsAtLauncher(game, "1"));
    EXPECT_TRUE(pointsAtLauncher(uninstall, "-u"));

    // A removed group folder is made again.
    test::RemoveTree(StartMenuBrandFolder());
    InstallLauncher();
    EXPECT_TRUE(pointsAtLauncher(game, "1"));
    EXPECT_TRUE(pointsAtLauncher(uninstall, "-u"));
}

// True only for an empty or missing folder. A hidden file makes a folder non-empty, and a plain
// file is never an empty folder.
TEST(IsFolderEmpty, OnlyAnEmptyOrMissingFolder) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string d = DataFolderPath() + kSep;
    test::MakeFolders(d + "empty");
    test::MakeFolders(d + "with file");
    test::WriteBytes(d + "with file" + kSep + "a.txt", "a");
    test::MakeFolders(d + "with hidden");
    test::WriteBytes(d + "with hidden" + kSep + ".hidden", "h");
    test::MakeFolders(d + "with folder" + kSep + "sub");
    test::WriteBytes(d + "file.txt", "not a folder");
    const struct {
        std::string name;
        bool empty;
    } cases[] = {
        {"empty", true},        {"missing", true},      {"with file", false},
        {"with hidden", false}, {"with folder", false}, {"file.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFolderEmpty(d + c.name), c.empty) << c.name;
}

// Drops "-u" and exactly one following character. So "-u  x" keeps the second blank, giving " x",
// and a bare "-u" yields "".
TEST(Uninstall, LauncherPathIsTheRestOfTheCommandLine) {
    EXPECT_EQ(UninstallLauncherPath("-u /a b/my launcher"), "/a b/my launcher");
    EXPECT_EQ(UninstallLauncherPath("-u C:\\Program Files\\q.exe"), "C:\\Program Files\\q.exe");
    EXPECT_EQ(UninstallLauncherPath("-u  x"), " x");
    EXPECT_EQ(UninstallLauncherPath("-u "), "");
    EXPECT_EQ(UninstallLauncherPath("-u"), "");
}

// A path is removable only if, once resolved by the file system, it names a file directly inside
// the data folder. Names of only dots or a blank, names holding either separator or a colon are
// refused on both editions. Since the data folder ends in somu, "../somu/qelmar" resolves back
// inside it; "../qelmar" lands in the parent, and the "x" sibling only shares a text prefix.
TEST(Uninstall, OnlyALauncherDirectlyInsideTheDataFolderIsRemovable) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string data = DataFolderPath();
    const struct {
        std::string path;
        bool removable;
    } cases[] = {
        {data + kSep + "qelmar" + kExe, true},
        {data + kSep + "my launcher" + kExe, true},
        {data + kSep + "启动器" + kExe, true},
        {data + kSep, false},
        {data + kSep + ".", false},
        {data + kSep + "..", false},
        {data + kSep + "...", false},
        {data + kSep + " ", false},
        {data + kSep + "sub" + kSep + "qelmar", false},
        {data + kSep + "a/b", false},
        {data + kSep + "a\\b", false},
        {data + kSep + "qelmar:stream", false},
        // The data folder as the file system sees it, however the text names it.
        {data + kSep + ".." + kSep + "somu" + kSep + "qelmar", true},
        {data + kSep + kSep + "qelmar", true},
        {data + kSep + ".." + kSep + ".." + kSep + "plenk" + kSep + "somu" + kSep + "qelmar", true},
        {data + kSep + ".." + kSep + "qelmar", false},
        {data + "x" + kSep + "qelmar", false},
        {FolderOf(data) + kSep + "qelmar", false},
        {AppDataFolder() + kSep + "cache" + kSep + "zrsomutmpu.exe", false},
        {"qelmar", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRemovableLauncherPath(c.path), c.removable) << c.path;
}

// An installed launcher with its res folder and the three shortcuts, plus things of the
// player's around them; returns the launcher path.
std::string InstallForUninstall() {
    const std::string data = DataFolderPath();
    const std::string launcher = data + kSep + "my launcher" + kExe;
    test::CopyProgram(test::Bin("fixture_install_helper"), launcher);
    // The extra res files below check that the uninstall removes the res folder as a whole, not
    // only files it knows about.
    RunFirstRunSetup(data);
    test::WriteBytes(ResFolderPath() + kSep + "update.log", "log");
    test::MakeFolders(ResFolderPath() + kSep + "skin");
    test::WriteBytes(ResFolderPath() + kSep + "skin" + kSep + "a.png", "png");
    test::MakeFolders(StartMenuGroupFolder());
    CreateShortcut(launcher, "1", DesktopFolder(), DesktopShortcutName(), false);
    CreateShortcut(launcher, "1", StartMenuGroupFolder(),
                   "Qelmar" + std::string(kShortcutExtension), false);
    CreateShortcut(launcher, "-u", StartMenuGroupFolder(),
                   "卸载-Qelmar" + std::string(kShortcutExtension), true);
    // The player's own things, and what the uninstall leaves by design.
    test::WriteBytes(data + kSep + "notes.txt", "mine");
    test::MakeFolders(data + kSep + "saves");
    test::WriteBytes(data + kSep + "saves" + kSep + "slot1", "save");
    test::WriteBytes(FolderOf(data) + kSep + "other.txt", "mine");
    test::MakeFolders(UpdateCacheFolder());
    test::WriteBytes(TempUninstallerPath(), "uninstaller");
    test::WriteBytes(test::DesktopOtherFile(), "mine");
    test::WriteBytes(ProgramsFolder() + kSep + "other" + kShortcutExtension, "mine");
    return launcher;
}

// The menu folders go only when empty after the two shortcuts are removed. A file in the group
// keeps both the group and the brand folder; a file beside the group keeps only the brand folder.
TEST(Uninstall, SecondStageRemovesItsOwnAndNothingElse) {
    const std::string ext = kShortcutExtension;
    const struct {
        const char* name;
        std::string extraFile;  // relative to the Start-menu brand folder, "" for none
        bool groupSurvives, brandSurvives;
    } cases[] = {
        {"empty menu folders", "", false, false},
        {"another file in the group", "Qelmar" + kSep + "readme.txt", true, true},
        {"another file beside the group", "Other" + ext, false, true},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
        const std::string launcher = InstallForUninstall();
        if (!c.extraFile.empty())
            test::WriteBytes(StartMenuBrandFolder() + kSep + c.extraFile, "x");
        // The menu lies under the application data folder on both editions.
        const std::string appData = AppDataFolder();
        // Snapshots taken before the uninstall; the expected removals are then subtracted from
        // them.
        std::set<std::string> expected = test::Tree(appData, test::kAppDataSkip);
        std::set<std::string> expectedDesktop = test::Tree(DesktopFolder(), test::kDesktopSkip);

        // The argument has the same "-u " plus path shape that UninstallLauncherPath takes apart.
        FinishUninstall("-u " + launcher);

        expectedDesktop.erase(DesktopShortcutName());
        const std::string res = test::Relative(appData, ResFolderPath()) + "/";
        std::set<std::string> removed = {test::Relative(appData, launcher),
                                         test::Relative(appData, GameShortcutPath()),
                                         test::Relative(appData, UninstallShortcutPath())};
        if (!c.groupSurvives) removed.insert(test::Relative(appData, StartMenuGroupFolder()) + "/");
        if (!c.brandSurvives) removed.insert(test::Relative(appData, StartMenuBrandFolder()) + "/");
        for (auto it = expected.begin(); it != expected.end();)
            it = removed.count(*it) || it->rfind(res, 0) == 0 ? expected.erase(it) : std::next(it);
        EXPECT_EQ(test::Tree(appData, test::kAppDataSkip), expected) << c.name;
        EXPECT_EQ(test::Tree(DesktopFolder(), test::kDesktopSkip), expectedDesktop) << c.name;
        EXPECT_EQ(FolderExists(StartMenuGroupFolder()), c.groupSurvives) << c.name;
        EXPECT_EQ(FolderExists(StartMenuBrandFolder()), c.brandSurvives) << c.name;
    }
}

// Each refused path must log "refused" to stderr, leave the application data tree unchanged apart
// from the menu, and keep the installed launcher.
TEST(Uninstall, RefusedLaunchersAndEverythingOutsideAreLeftAlone) {
    const std::string data = DataFolderPath();
    const std::string outside = AppDataFolder() + kSep + "elsewhere";
    const std::string saves = data + kSep + "saves";
    const std::string fifo = data + kSep + "pipe";
    std::vector<std::string> cases = {
        outside + kSep + "qelmar" + kExe,
        data + kSep + ".." + kSep + ".." + kSep + "elsewhere" + kSep + "qelmar" + kExe,
        data + kSep + "sub" + kSep + "qelmar" + kExe,
        data + kSep + ".",
        data + kSep + "..",
        "qelmar" + kExe,
        // Inside the data folder but not a launcher: a refusal touches nothing, res
        // included.
        data + kSep + "notes.txt",
        saves,
#ifndef _WIN32
        fifo,  // Win32 makes no FIFO
        // Through a link that points out of the data folder (Wine makes no links).
        data + kSep + "linkout" + kSep + "qelmar" + kExe,
#endif
    };
    for (const std::string& launcher : cases) {
        ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
        const std::string installed = InstallForUninstall();
#ifndef _WIN32
        // The FIFO and the link are made after the reset, which would otherwise clear them. The
        // FIFO lies in the data folder but is no regular file.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        ASSERT_EQ(::symlink(outside.c_str(), (data + kSep + "linkout").c_str()), 0);
#endif
        // Decoy folders with their own res and launcher reveal a refusal that still deletes beside
        // the given path.
        for (const std::string& folder : {outside, data + kSep + "sub"}) {
            test::MakeFolders(folder + kSep + "res");
            test::WriteBytes(folder + kSep + "res" + kSep + "keep.txt", "keep");
            test::CopyProgram(test::Bin("fixture_install_helper"), folder + kSep + "qelmar" + kExe);
        }
        // Everything but the menu, whose shortcuts the second stage removes in any case.
        std::set<std::string> skip = test::kAppDataSkip;
        // The brand folder is left out of the comparison, because its shortcuts are removed even
        // when the launcher path is refused.
        skip.insert("Brisel");
        const std::set<std::string> before = test::Tree(AppDataFolder(), skip);

        // Captures stderr through gtest's internal API, so the refusal message can be checked.
        testing::internal::CaptureStderr();
        FinishUninstall("-u " + launcher);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_NE(log.find("refused"), std::string::npos) << launcher;
        EXPECT_EQ(test::Tree(AppDataFolder(), skip), before) << launcher;
        EXPECT_TRUE(FileExists(installed)) << launcher;
    }
}

// The helper is started with a release path, and the test relies on it ending once that file
// exists.
TEST(Uninstall, SecondStageWaitsForTheLauncherToEnd) {
    if (test::UnderWine()) GTEST_SKIP() << "Wine lets a running program file be deleted";
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    const std::string launcher = InstallForUninstall();
    const std::string release = UpdateCacheFolder() + kSep + "release";
    ASSERT_TRUE(StartProcess(launcher, {release}));

    // While the launcher runs, its file is in use and stays.
    EXPECT_FALSE(DeleteLauncherFile(launcher, 300));
    EXPECT_TRUE(FileExists(launcher));

    // The second stage runs on its own thread, so the test can see it still waiting after the
    // pause.
    std::thread secondStage([&] { FinishUninstall("-u " + launcher); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(FileExists(launcher));
    test::WriteBytes(release, "");
    secondStage.join();
    // Once the helper has ended and the thread is joined, both the launcher and the res folder are
    // gone.
    EXPECT_FALSE(PathExists(launcher));
    EXPECT_FALSE(PathExists(ResFolderPath()));
}

}  // namespace
}  // namespace qelmar
