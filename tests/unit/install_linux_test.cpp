// Linux edition of the install step: desktop entries read and started by GLib itself,
// file modes, the trash, and the desktop folder.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "install/install.h"
#include "install/newercopy.h"
#include "install/paths.h"
#include "install/shortcut.h"
#include "install/uninstall.h"
#include "install_test_support.h"

namespace qelmar {

namespace test {

// Reads an entry the way GLib's launcher does: the string value of Exec, field codes
// ("%%" only, here) expanded, then split by the shell's quoting rules.
ShortcutInfo ReadShortcut(const std::string& path) {
    ShortcutInfo info;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* type = g_key_file_get_string(file, "Desktop Entry", "Type", nullptr);
        gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gchar* icon = g_key_file_get_string(file, "Desktop Entry", "Icon", nullptr);
        std::string expanded;
        for (const gchar* p = exec; p && *p; ++p) {
            expanded += *p;
            if (*p == '%' && p[1] == '%') ++p;
        }
        gchar** argv = nullptr;
        if (type && std::string(type) == "Application" && exec &&
            g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr) && argv[0]) {
            info.read = true;
            info.target = argv[0];
            for (gchar** a = argv + 1; *a; ++a) info.arguments.push_back(*a);
            info.icon = icon ? icon : "";
        }
        g_strfreev(argv);
        g_free(type);
        g_free(exec);
        g_free(icon);
    }
    g_key_file_free(file);
    return info;
}

bool UnderWine() { return false; }

}  // namespace test

namespace {

using test::kSep;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Folder names a player's home may hold; the launcher must come out of each entry whole.
const char* const kTrickyFolders[] = {
    "plain",     "with blank",       "say \"hi\"", "back\\slash",    "100%",
    "$HOME`id`", "it's;#&|<>~*?()=", "下载 游戏",  "new\nline\ttab", " leading",
};

TEST(DesktopEntryLinux, GLibStartsTheLauncherFromTrickyFolders) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string entries = DataFolderPath() + kSep + "entries";
    test::MakeFolders(entries);
    for (const char* name : kTrickyFolders) {
        const std::string folder = DataFolderPath() + kSep + name;
        test::MakeFolders(folder);
        const std::string target = folder + kSep + "my launcher";
        test::CopyProgram(test::Bin("fixture_install_helper"), target);
        EXPECT_TRUE(CreateShortcut(target, "1", entries, "Qelmar.desktop", true)) << name;
        const std::string entry = entries + "/Qelmar.desktop";

        test::ShortcutInfo info = test::ReadShortcut(entry);
        EXPECT_EQ(info.target, target) << name;
        EXPECT_EQ(info.arguments, std::vector<std::string>{"1"}) << name;
        EXPECT_EQ(info.icon, folder + "/res/uninstall.ico") << name;

        // Started as a desktop starts it. GLib looks for the program before it expands
        // "%%", so it does not take an entry whose launcher path holds a '%' (the text is
        // still right by the Desktop Entry rules, as read above).
        if (std::string(name).find('%') != std::string::npos) continue;
        const std::string record = DataFolderPath() + kSep + "record.txt";
        test::RemoveTree(record);
        GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(entry.c_str());
        EXPECT_NE(app, nullptr) << name;
        if (!app) continue;
        test::SetEnvVar("QELMAR_TEST_RECORD", record);
        GError* error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, &error))
            << name << ": " << (error ? error->message : "");
        test::UnsetEnvVar("QELMAR_TEST_RECORD");
        if (error) g_error_free(error);
        g_object_unref(app);
        for (int i = 0; i < 200 && !FileExists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(test::ReadBytes(record), target + "\n1\n") << name;
    }
}

TEST(DesktopEntryLinux, EntriesAreExecutableAndValid) {
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    InstallLauncher();
    for (const std::string& entry :
         {DesktopShortcutPath(), GameShortcutPath(), UninstallShortcutPath()}) {
        EXPECT_EQ(ModeOf(entry), 0755u) << entry;
        const std::string command = "desktop-file-validate '" + entry + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << entry;
    }
    // The installed copy keeps the running program's mode.
    EXPECT_EQ(ModeOf(InstalledLauncherPath()), ModeOf(RunningProgramPath()));
    EXPECT_NE(ModeOf(InstalledLauncherPath()) & 0100, 0u);
}

TEST(DesktopEntryLinux, AMissingDesktopFolderIsNotMade) {
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    ASSERT_EQ(DesktopFolder(), std::string(std::getenv("HOME")) + "/Desktop");
    test::RemoveTree(DesktopFolder());
    InstallLauncher();
    EXPECT_FALSE(PathExists(DesktopFolder()));
    EXPECT_TRUE(FileExists(GameShortcutPath()));
    test::MakeFolders(DesktopFolder());
}

TEST(DesktopEntryLinux, TheDesktopFolderComesFromUserDirs) {
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME");
    test::MakeFolders(config);
    test::WriteBytes(config + "/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    test::MakeFolders(home + "/桌面");
    InstallLauncher();
    EXPECT_TRUE(FileExists(home + "/桌面/Brisel《Qelmar》.desktop"));
    test::RemoveTree(config + "/user-dirs.dirs");
    test::RemoveTree(home + "/桌面");
}

// Links decide where a launcher lies: the data folder reached through a link is still the
// data folder, and a link inside it that points out leads outside.
TEST(NewerInstalledCopyLinux, WhereALauncherLiesIsWhatTheFileSystemSees) {
    namespace fs = std::filesystem;
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(true));
    const std::string data = DataFolderPath();
    const std::string games = AppDataFolder() + "/games";
    test::RemoveTree(games);
    test::MakeFolders(games);
    const std::string linkedData = AppDataFolder() + "/linked somu";
    test::RemoveTree(linkedData);
    fs::create_directory_symlink(data, linkedData);
    fs::create_directory_symlink(games, data + "/out");
    fs::create_directory_symlink(data + "/res", games + "/in");
    test::CopyProgram(test::Bin("fixture_install_v2_0_0_0"), data + "/qelmar");
    for (const std::string& at : {data + "/res/qelmar", games + "/qelmar"})
        test::CopyProgram(test::Bin("qelmar"), at);

    const struct {
        std::string running, dataFolder;
        bool starts;
    } cases[] = {
        {data + "/res/qelmar", linkedData, false}, {data + "/res/qelmar", linkedData + "//", false},
        {linkedData + "/res/qelmar", data, false}, {games + "/in/qelmar", data, false},
        {data + "/out/qelmar", data, true},        {linkedData + "/out/qelmar", linkedData, true},
        {games + "/qelmar", linkedData, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShouldStartInstalledCopy(c.running, c.dataFolder, data + "/qelmar"), c.starts)
            << c.running << " in " << c.dataFolder;
    // Through the link, the installed launcher is still itself.
    EXPECT_FALSE(ShouldStartInstalledCopy(linkedData + "/qelmar", data, data + "/qelmar"));
    test::RemoveTree(linkedData);
    test::RemoveTree(games);
}

// The arguments a launcher hands on are its own, word for word.
TEST(NewerInstalledCopyLinux, TheStartedCopyGetsTheSameArguments) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    const std::string record = DataFolderPath() + "/record.txt";
    const std::string recorder = DataFolderPath() + "/recorder";
    test::CopyProgram(test::Bin("fixture_install_helper"), recorder);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"1"},
        {"1", "two  words", "游戏", "", "-u"},
        {"*", "$HOME", "'quoted'", "a\"b", " "},
    };
    test::SetEnvVar("QELMAR_TEST_RECORD", record);
    test::SetEnvVar("QELMAR_TEST_START", recorder);
    for (const auto& words : cases) {
        test::RemoveTree(record);
        std::string expected = recorder + "\n";
        for (const std::string& w : words) expected += w + "\n";
        ASSERT_TRUE(StartProcess(test::Bin("fixture_own_arguments"), words));
        for (int i = 0; i < 200 && !FileExists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(test::ReadBytes(record), expected);
    }
    test::UnsetEnvVar("QELMAR_TEST_RECORD");
    test::UnsetEnvVar("QELMAR_TEST_START");
    // A program that cannot be started says so.
    EXPECT_FALSE(StartProcessWithOwnArguments(DataFolderPath() + "/missing"));
    EXPECT_FALSE(StartProcessWithOwnArguments(DataFolderPath() + "/record.txt"));
}

// A system-wide launcher's menu entry (the Debian package's) is hidden from the player's
// menu while the per-user installation lasts, and shown again by the uninstall.
class SystemMenuEntryLinux : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        if (dirs) savedDirs_ = dirs;
        system_ = std::string(std::getenv("HOME")) + "/system share";
        test::RemoveTree(system_);
        for (const char* folder : {"/first/applications", "/second/applications"})
            test::MakeFolders(system_ + folder);
        // The player's own data folder may be named among the system's: it is no system's.
        test::SetEnvVar("XDG_DATA_DIRS", "relative/share:" + AppDataFolder() + "/./:" + system_ +
                                             "/first/:" + system_ + "/second");
        mine_ = ProgramsFolder() + "/qelmar.desktop";
        test::RemoveTree(mine_);
    }
    void TearDown() override {
        if (savedDirs_)
            test::SetEnvVar("XDG_DATA_DIRS", *savedDirs_);
        else
            test::UnsetEnvVar("XDG_DATA_DIRS");
        test::RemoveTree(system_);
        test::RemoveTree(mine_);
    }
    std::string SystemEntry(const char* folder) {
        return system_ + "/" + folder + "/applications/qelmar.desktop";
    }
    std::optional<std::string> savedDirs_;
    std::string system_, mine_;
};

// The system's launcher stands in as a program GLib can find.
std::string SystemLauncher() { return test::Bin("fixture_install_helper"); }

std::string PackageEntry() {
    return "[Desktop Entry]\nType=Application\nName=Qelmar极速登录器\nExec=" +
           desktopentry::EscapeValue(desktopentry::ExecLine(SystemLauncher(), {})) +
           "\nIcon=qelmar\nCategories=Game;\n";
}

TEST_F(SystemMenuEntryLinux, HiddenWhileThePlayersInstallationLasts) {
    test::WriteBytes(SystemEntry("second"), PackageEntry());
    InstallLauncher();
    const std::string copy = test::ReadBytes(mine_);
    EXPECT_EQ(copy, *desktopentry::HidingCopy(PackageEntry()));
    const std::string command = "desktop-file-validate '" + mine_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(mine_.c_str());
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(g_app_info_should_show(G_APP_INFO(app)));
    // It starts what the system entry starts.
    EXPECT_EQ(std::string(g_app_info_get_commandline(G_APP_INFO(app))),
              desktopentry::ExecLine(SystemLauncher(), {}));
    g_object_unref(app);

    // The first folder that has the entry is the one the menu shows.
    const std::string other = PackageEntry() + "Comment=from the first\n";
    test::WriteBytes(SystemEntry("first"), other);
    InstallLauncher();
    EXPECT_EQ(test::ReadBytes(mine_), *desktopentry::HidingCopy(other));

    // The uninstall shows it again; the game entry goes, as ever.
    FinishUninstall("-u " + InstalledLauncherPath());
    EXPECT_FALSE(PathExists(mine_));
    EXPECT_FALSE(PathExists(GameShortcutPath()));
    EXPECT_EQ(test::ReadBytes(SystemEntry("second")), PackageEntry());
}

TEST_F(SystemMenuEntryLinux, NothingToHideNothingWritten) {
    const struct {
        const char* what;
        std::string system;  // "" = no system entry
    } cases[] = {
        {"no system entry", ""},
        {"hidden by the package itself", PackageEntry() + "NoDisplay=true\n"},
        {"no entry group", "[Other]\nName=x\n"},
    };
    for (const auto& c : cases) {
        test::RemoveTree(SystemEntry("second"));
        if (!c.system.empty()) test::WriteBytes(SystemEntry("second"), c.system);
        InstallLauncher();
        EXPECT_FALSE(PathExists(mine_)) << c.what;
        EXPECT_TRUE(FileExists(GameShortcutPath())) << c.what;
    }
    // A copy left from an earlier start goes once the system entry has gone.
    test::WriteBytes(SystemEntry("second"), PackageEntry());
    InstallLauncher();
    ASSERT_TRUE(FileExists(mine_));
    test::RemoveTree(SystemEntry("second"));
    InstallLauncher();
    EXPECT_FALSE(PathExists(mine_));
}

TEST_F(SystemMenuEntryLinux, ThePlayersOwnEntryStays) {
    test::WriteBytes(SystemEntry("second"), PackageEntry());
    const std::string own[] = {
        "[Desktop Entry]\nType=Application\nName=My Qelmar\nExec=/opt/q/qelmar\n",
        // A menu editor's own hiding copy has no mark of the launcher's.
        PackageEntry() + "NoDisplay=true\n",
    };
    for (const std::string& text : own) {
        test::WriteBytes(mine_, text);
        InstallLauncher();
        EXPECT_EQ(test::ReadBytes(mine_), text);
        ShowSystemMenuEntry();
        EXPECT_EQ(test::ReadBytes(mine_), text);
    }
}

TEST_F(SystemMenuEntryLinux, WithoutTheGameEntryTheSystemEntryStaysShown) {
    test::WriteBytes(SystemEntry("second"), PackageEntry());
    // The game entry cannot be written: a folder stands in its place.
    test::MakeFolders(GameShortcutPath());
    InstallLauncher();
    EXPECT_FALSE(PathExists(mine_));
    test::RemoveTree(GameShortcutPath());
}

TEST(TrashLinux, DeletedItemsGoToTheTrashWithTheirRecord) {
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    const std::string d = DataFolderPath() + kSep;
    test::WriteBytes(d + "entry.desktop", "entry");
    test::MakeFolders(d + "res" + kSep + "sub");
    test::WriteBytes(d + "res" + kSep + "sub" + kSep + "a", "a");
    EXPECT_TRUE(DeletePathAndNotify(d + "entry.desktop"));
    EXPECT_TRUE(DeletePathAndNotify(d + "res"));
    EXPECT_FALSE(DeletePathAndNotify(d + "missing"));
    EXPECT_FALSE(PathExists(d + "entry.desktop"));
    EXPECT_FALSE(PathExists(d + "res"));
    const std::string trash = AppDataFolder() + "/Trash";
    EXPECT_EQ(test::ReadBytes(trash + "/files/entry.desktop"), "entry");
    EXPECT_EQ(test::ReadBytes(trash + "/files/res/sub/a"), "a");
    const std::string info = test::ReadBytes(trash + "/info/res.trashinfo");
    EXPECT_NE(info.find("Path=" + d + "res"), std::string::npos) << info;
}

TEST(TrashLinux, WhereTheVolumeHasNoTrashItemsAreDeleted) {
    struct stat shm {
    }, home{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(AppDataFolder().c_str(), &home) != 0 ||
        shm.st_dev == home.st_dev)
        GTEST_SKIP() << "no volume apart from the home folder's";
    ASSERT_NO_FATAL_FAILURE(test::ResetInstallPlaces());
    char pattern[] = "/dev/shm/qelmar-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    test::MakeFolders(dir + "/res/sub");
    test::WriteBytes(dir + "/res/sub/a", "a");
    test::WriteBytes(dir + "/entry.desktop", "e");
    const std::set<std::string> before = test::Tree(dir);

    EXPECT_TRUE(ShellDeletePath(dir + "/res"));
    EXPECT_TRUE(ShellDeletePath(dir + "/entry.desktop"));
    EXPECT_EQ(test::Tree(dir), std::set<std::string>{});
    EXPECT_FALSE(PathExists(AppDataFolder() + "/Trash/files/res"));
    test::RemoveTree(dir);
}

}  // namespace
}  // namespace qelmar
