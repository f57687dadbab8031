/*
 * Checks the launcher's text table and the paths built from it. LoadText returns compiled-in texts
 * unless QELMAR_SITE_URL or QELMAR_API_URL override the server addresses. The path functions join
 * the per-user application data folder with those texts, so the expected paths are rebuilt here
 * from the same pieces. The tests that change these variables unset them again.
 */
#include <gtest/gtest.h>

#include "base/process.h"
#include "install/paths.h"
#include "install/texts.h"
#include "test_support.h"

namespace qelmar {
namespace {

using test::kSep;

// Texts that carry separators use the edition's own.
std::string Sep(const std::string& windowsText) {
    // Expected texts are written with backslashes and turned into kPathSeparator, so one table
    // serves every edition.
    std::string t = windowsText;
    for (char& c : t)
        if (c == '\\') c = kPathSeparator;
    return t;
}

TEST(Texts, TheListHoldsEveryTextOfTheLauncher) {
    const struct {
        int id;
        std::string text;
    } cases[] = {
        {102, "Qelmar"},
        {103, "Brisel"},
        {104, "Qelmar极速登录器"},
        {105, "卸载-Qelmar"},
        {109, std::string(QELMAR_TEST_SITE_URL) + "/client/gamecode/somu/skin/as/"},
        {111, "缓存清理中，请稍后……"},
        {112, "somu"},
        {113, Sep("\\zrsomutmp.exe")},
        {114, Sep("\\plenk\\")},
        {115, Sep("\\cache\\zrsomutmpu.exe")},
        {118, "plenk"},
        {119, "Brisel"},
        {191, QELMAR_TEST_API_URL},
        {192, "clientversion.php?g=somu&v="},
        {197, "res//systemset.ini"},
        {101, ""},
        {198, ""},
    };
    // Cleared first so the server addresses come from the compiled-in texts; ids 101 and 198 give
    // an empty string.
    test::UnsetEnvVar("QELMAR_SITE_URL");
    test::UnsetEnvVar("QELMAR_API_URL");
    for (const auto& c : cases) EXPECT_EQ(LoadText(c.id), c.text) << c.id;
}

TEST(Texts, ServerAddressesFollowTheEnvironment) {
    test::SetEnvVar("QELMAR_SITE_URL", "http://games.example:8080/");
    test::SetEnvVar("QELMAR_API_URL", "http://api.example");
    // The variable's trailing slash does not double the slash before "client".
    EXPECT_EQ(LoadText(kTextLoginUrl), "http://games.example:8080/client/gamecode/somu/skin/as/");
    EXPECT_EQ(LoadText(kTextApiBase), "http://api.example");
    // Other texts are not affected, and the compiled-in text stays available.
    EXPECT_EQ(LoadText(kTextCheckPath), "clientversion.php?g=somu&v=");
    // LoadBuiltInText ignores the override, and once the variables are gone LoadText falls back to
    // the same address.
    EXPECT_EQ(LoadBuiltInText(kTextApiBase), QELMAR_TEST_API_URL);
    test::UnsetEnvVar("QELMAR_SITE_URL");
    test::UnsetEnvVar("QELMAR_API_URL");
    EXPECT_EQ(LoadText(kTextApiBase), QELMAR_TEST_API_URL);
}

TEST(Paths, EveryPathIsBuiltFromTheFoldersAndTexts) {
    const std::string appData = AppDataFolder();
    ASSERT_FALSE(appData.empty());
    // The data folder is application data followed by texts 118 and 112.
    const std::string data = appData + kSep + "plenk" + kSep + "somu";
    const std::string exeName = FileNameOf(RunningProgramPath());
    EXPECT_EQ(exeName, std::string("core_tests") + QELMAR_EXE_SUFFIX);

    // GetDataFolder ends in a separator and DataFolderPath does not; the installed launcher takes
    // the running program's file name.
    EXPECT_EQ(GetDataFolder(), data + kSep);
    EXPECT_EQ(GetDataFolder(), GetDataFolder());
    EXPECT_EQ(DataFolderPath(), data);
    EXPECT_EQ(InstalledLauncherPath(), data + kSep + exeName);
    EXPECT_EQ(ResFolderPath(), data + kSep + "res");
    // The settings path keeps the doubled slash of text 197 as it is.
    EXPECT_EQ(SettingsFilePath(), data + kSep + "res//systemset.ini");
    EXPECT_EQ(UpdateLogPath(), data + kSep + "res" + kSep + "update.log");
    // The update cache lies under application data beside "plenk", not inside the data folder.
    EXPECT_EQ(UpdateCacheFolder(), appData + kSep + "cache");
    EXPECT_EQ(TempLauncherPath(), appData + kSep + "cache" + kSep + "zrsomutmp.exe");
    EXPECT_EQ(TempUninstallerPath(), appData + kSep + "cache" + kSep + "zrsomutmpu.exe");

    const std::string ext = kShortcutExtension;
    EXPECT_EQ(DesktopShortcutPath(), DesktopFolder() + kSep + "Brisel《Qelmar》" + ext);
    EXPECT_EQ(StartMenuBrandFolder(), ProgramsFolder() + kSep + "Brisel");
    EXPECT_EQ(StartMenuGroupFolder(), ProgramsFolder() + kSep + "Brisel" + kSep + "Qelmar");
    EXPECT_EQ(GameShortcutPath(), StartMenuGroupFolder() + kSep + "Qelmar" + ext);
    EXPECT_EQ(UninstallShortcutPath(), StartMenuGroupFolder() + kSep + "卸载-Qelmar" + ext);
}

TEST(Paths, TheDoubledSlashNamesTheSettingsFileInRes) {
    // ResetDataFolder asserts the test sandbox before deleting anything; the file is written with
    // one separator and read back through the doubled slash.
    test::ResetDataFolder(true);
    test::WriteBytes(ResFolderPath() + kSep + "systemset.ini", "[Setting]\r\n");
    EXPECT_EQ(test::ReadBytes(SettingsFilePath()), "[Setting]\r\n");
}

TEST(Paths, FileNameAndFolderCutAtTheLastSeparator) {
    const std::string s = kSep;
    EXPECT_EQ(FileNameOf("a" + s + "b c" + s + "my launcher.exe"), "my launcher.exe");
    EXPECT_EQ(FolderOf("a" + s + "b c" + s + "my launcher.exe"), "a" + s + "b c");
    EXPECT_EQ(FileNameOf("launcher"), "launcher");
    // With no separator the folder is empty, and a trailing separator leaves an empty file name.
    EXPECT_EQ(FolderOf("launcher"), "");
    EXPECT_EQ(FileNameOf("dir" + s), "");
}

}  // namespace
}  // namespace qelmar
