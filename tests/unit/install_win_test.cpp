// Windows edition of the install step: shell links read back through the shell.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <thread>

#include "base/process.h"
#include "base/winhandle.h"
#include "base/winstr.h"
#include "install/shortcut.h"
#include "install_test_support.h"

namespace qelmar {

namespace {

// Every field of a shell link file the install step sets.
struct LinkFields {
    // Set only when the shell link object was created, its file interface obtained and the file
    // loaded; every other field is meaningful only then.
    bool read = false;
    std::wstring path, arguments, description, workingFolder, icon;
    // The defaults differ from what the install step writes (icon index 0, hotkey 0), so a getter
    // that never wrote its field fails the comparison instead of passing by chance.
    int iconIndex = -1, showCommand = 0;
    WORD hotkey = 0xffff;
};

// Reads a link file through the shell's own link object rather than parsing the file, so the test
// sees the fields exactly as the shell would report them.
LinkFields ReadLink(const std::string& file) {
    LinkFields f;
    // Kept so that CoUninitialize below is paired only with a successful initialisation; S_FALSE
    // (already initialised on this thread) also counts as success and needs the matching call.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block makes both interface pointers release before CoUninitialize runs at the
        // end.
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> persist;
        // One call per statement: Out() hands its pointer over at the end of the statement.
        bool loaded = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_IShellLinkW, Out(link)));
        // Each step runs only if all before it succeeded, so persist and link are never used after
        // a failed call.
        loaded = loaded && SUCCEEDED(link->QueryInterface(IID_IPersistFile, Out(persist)));
        loaded = loaded && SUCCEEDED(persist->Load(Widen(file).c_str(), STGM_READ));
        if (loaded) {
            // Twice MAX_PATH wide characters, which is enough for SHGetPathFromIDListW's minimum
            // of MAX_PATH; the same buffer serves every getter, each given its full length.
            wchar_t buf[MAX_PATH * 2] = {};
            f.read = true;
            // The target as the shell resolves it, from the link's item list. (Wine's
            // GetPath answers from the ANSI copy of the path, which loses CJK names.)
            PIDLIST_ABSOLUTE items = nullptr;
            if (SUCCEEDED(link->GetIDList(&items)) && items) {
                if (SHGetPathFromIDListW(items, buf)) f.path = buf;
                CoTaskMemFree(items);
            }
            buf[0] = 0;
            buf[0] = 0;
            if (SUCCEEDED(link->GetArguments(buf, MAX_PATH * 2))) f.arguments = buf;
            buf[0] = 0;
            if (SUCCEEDED(link->GetDescription(buf, MAX_PATH * 2))) f.description = buf;
            buf[0] = 0;
            if (SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH * 2))) f.workingFolder = buf;
            buf[0] = 0;
            if (SUCCEEDED(link->GetIconLocation(buf, MAX_PATH * 2, &f.iconIndex))) f.icon = buf;
            // Their results are not checked: on failure the fields keep their defaults, 0 and
            // 0xffff.
            link->GetShowCmd(&f.showCommand);
            link->GetHotkey(&f.hotkey);
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return f;
}

}  // namespace

namespace test {

// Reduces the link to what a desktop would start: UTF-8 target and icon, and the argument string
// split into separate arguments. The description, working folder, icon index, show command and
// hotkey are dropped; an unreadable link gives the default ShortcutInfo with read false.
ShortcutInfo ReadShortcut(const std::string& path) {
    ShortcutInfo info;
    LinkFields f = ReadLink(path);
    if (!f.read) return info;
    info.read = true;
    info.target = Narrow(f.path);
    info.arguments = SplitArguments(Narrow(f.arguments));
    info.icon = Narrow(f.icon);
    return info;
}

bool UnderWine() {
    // ntdll is always loaded in a Windows process; only Wine's adds the wine_get_version export.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace test

namespace {

using test::kSep;

// A launcher hands its whole command line on, only its program part replaced: the started
// copy splits it into the same arguments.
TEST(NewerInstalledCopyWin, TheStartedCopyGetsTheSameCommandLine) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    // The expected record holds the started program's path on its first line and then each
    // argument on a line of its own, as built below.
    const std::string record = DataFolderPath() + "\\record.txt";
    // The blank in the file name makes the replaced program part need quoting.
    const std::string recorder = DataFolderPath() + "\\new copy.exe";
    test::CopyProgram(test::Bin("fixture_install_helper"), recorder);
    const std::string self = "\"" + test::Bin("fixture_own_arguments") + "\"";
    const struct {
        std::string tail;  // after the program part
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {" 1", {"1"}},
        {R"( 1  "two  words" x)", {"1", "two  words", "x"}},
        {R"(	"a\"b" "" end)", {"a\"b", "", "end"}},
    };
    test::SetEnvVar("QELMAR_TEST_RECORD", record);
    test::SetEnvVar("QELMAR_TEST_START", recorder);
    for (const auto& c : cases) {
        // Removed first so that a record left by the previous case cannot end the wait early.
        test::RemoveTree(record);
        std::string expected = recorder + "\n";
        for (const std::string& a : c.arguments) expected += a + "\n";
        ASSERT_TRUE(StartProcess(test::Bin("fixture_own_arguments"), {self + c.tail}));
        // Polls for up to 200 × 50 ms, about ten seconds.
        for (int i = 0; i < 200 && !FileExists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(test::ReadBytes(record), expected) << c.tail;
    }
    // Cleared so that later tests do not start the recorder.
    test::UnsetEnvVar("QELMAR_TEST_RECORD");
    test::UnsetEnvVar("QELMAR_TEST_START");
    EXPECT_FALSE(StartProcessWithOwnArguments(DataFolderPath() + "\\missing.exe"));
}

TEST(ShellLinkWin, EveryFieldAsTheInstallStepSetsIt) {
    ASSERT_NO_FATAL_FAILURE(test::ResetDataFolder(false));
    // Covers a blank, CJK characters, and '%' and '$', which shells and environment expansion may
    // treat specially.
    const char* const folders[] = {"plain", "with blank", "下载 游戏", "100% $x"};
    const std::string links = DataFolderPath() + kSep + "links";
    test::MakeFolders(links);
    for (const char* name : folders) {
        const std::string folder = DataFolderPath() + kSep + name;
        test::MakeFolders(folder);
        const std::string target = folder + kSep + "my launcher.exe";
        test::CopyProgram(test::Bin("fixture_install_helper"), target);
        // Both variants write the same link name, so the second overwrites the first.
        for (bool withIcon : {false, true}) {
            const std::string args = withIcon ? "-u" : "1";
            EXPECT_TRUE(CreateShortcut(target, args, links, "卸载-Qelmar.lnk", withIcon)) << name;
            LinkFields f = ReadLink(links + kSep + "卸载-Qelmar.lnk");
            ASSERT_TRUE(f.read) << name;
            EXPECT_EQ(Narrow(f.path), target) << name;
            EXPECT_EQ(Narrow(f.arguments), args) << name;
            EXPECT_EQ(f.description, L"") << name;
            EXPECT_EQ(f.workingFolder, L"") << name;
            EXPECT_EQ(f.showCommand, SW_SHOWNORMAL) << name;
            EXPECT_EQ(f.hotkey, 0) << name;
            if (withIcon) {
                // The icon is expected under res beside the target, at index 0.
                EXPECT_EQ(Narrow(f.icon), folder + "\\res\\uninstall.ico") << name;
                EXPECT_EQ(f.iconIndex, 0) << name;
            } else {
                EXPECT_EQ(f.icon, L"") << name;
            }
        }
        // Saved beside and moved over: no other file is left.
        EXPECT_EQ(test::Tree(links), std::set<std::string>{"卸载-Qelmar.lnk"}) << name;
    }
}

}  // namespace
}  // namespace qelmar
