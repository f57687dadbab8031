/*
 * Loads the built qelmar.exe as a data image and checks its manifest, string table, ZIP archive,
 * bitmap and translation table through the Win32 resource and version APIs. LauncherModule holds
 * the module handle for one test's scope and frees it on exit. The file also defines the Windows
 * LauncherVersionValue used by the shared version test.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "base/winstr.h"
#include "test_support.h"

namespace qelmar {
namespace {

std::wstring Launcher() { return Widen(test::TestBinDir() + "\\qelmar.exe"); }

// Resources of the launcher file, loaded as data (nothing of it runs).
class LauncherModule {
public:
    // A failed load leaves module_ null; each test checks get() before use, and the destructor
    // frees only a non-null handle.
    LauncherModule()
        : module_(LoadLibraryExW(Launcher().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~LauncherModule() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }
    // Returns an empty string when the resource is missing. LockResource points into the loaded
    // image, so the bytes are copied into the string while module_ is still loaded.
    std::string Resource(const wchar_t* type, int id) const {
        HRSRC info = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (!info) return std::string();
        HGLOBAL data = LoadResource(module_, info);
        return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module_, info));
    }

private:
    HMODULE module_;
};

TEST(LauncherResourcesWin, ManifestAsksForUserRightsAndCommonControls6) {
    LauncherModule launcher;
    ASSERT_TRUE(launcher.get());
    // The manifest is the type 24 resource with id 1; its raw XML is searched for the exact
    // attribute text.
    std::string manifest = launcher.Resource(MAKEINTRESOURCEW(24), 1);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
}

TEST(LauncherResourcesWin, StringTableAndArchive) {
    LauncherModule launcher;
    ASSERT_TRUE(launcher.get());
    const struct {
        int id;
        const wchar_t* text;
    } cases[] = {{102, L"Qelmar"}, {104, L"Qelmar极速登录器"}, {113, L"\\zrsomutmp.exe"},
                 {114, L"\\plenk\\"}, {115, L"\\cache\\zrsomutmpu.exe"},
                 {192, L"clientversion.php?g=somu&v="}, {197, L"res//systemset.ini"}};
    for (const auto& c : cases) {
        wchar_t buf[512] = {};
        // The zeroed buffer stays empty if the id is missing, so the comparison fails instead of
        // reading garbage; at most 511 characters plus a terminator are copied.
        LoadStringW(launcher.get(), c.id, buf, 512);
        EXPECT_EQ(std::wstring(buf), c.text) << c.id;
    }
    // substr on an empty result yields an empty string rather than throwing, so a missing archive
    // fails the comparison.
    EXPECT_EQ(launcher.Resource(L"ZIP", 269).substr(0, 4), "PK\3\4");
    EXPECT_FALSE(launcher.Resource(MAKEINTRESOURCEW(2), 129).empty());  // RT_BITMAP
}

TEST(LauncherResourcesWin, OneTranslationChineseSimplified) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(Launcher().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(Launcher().c_str(), 0, size, info.data()));
    WORD* table = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&table), &bytes));
    // Translation entries are pairs of WORDs, language then code page; 4 bytes means exactly one
    // pair.
    ASSERT_EQ(bytes, 4u);
    EXPECT_EQ(table[0], 0x0804);
    EXPECT_EQ(table[1], 936);
}

}  // namespace

std::string LauncherVersionValue(const std::string& name) {
    std::wstring path = Launcher();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of 0 means there is no version resource; the vector still gets one byte, then the
    // function returns "<no block>".
    std::vector<BYTE> info(size ? size : 1);
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return "<no block>";
    wchar_t* value = nullptr;
    UINT chars = 0;
    std::wstring sub = L"\\StringFileInfo\\080403a8\\" + Widen(name);
    if (!VerQueryValueW(info.data(), sub.c_str(), reinterpret_cast<void**>(&value), &chars))
        return "<no value>";
    // value points into info, so it is converted before info is destroyed.
    return Narrow(value);
}

}  // namespace qelmar
