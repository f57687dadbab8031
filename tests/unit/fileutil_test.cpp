// Atomic writes leave no temporary files behind, not even after a process was killed in the
// middle of one.
#include <gtest/gtest.h>

#include <set>

#include "base/fileutil.h"
#include "base/process.h"
#include "base/text.h"
#include "test_support.h"

namespace qelmar {
namespace {

// No process can have this id: above Linux's largest pid_max, and not a multiple of four
// as Windows ids are.
constexpr unsigned long kEndedProcess = 99999999;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
        names.insert(entry.path().filename().u8string());
    return names;
}

TEST(ProcessState, RunningAndEnded) {
    EXPECT_TRUE(ProcessIsRunning(CurrentProcessId()));
    EXPECT_FALSE(ProcessIsRunning(kEndedProcess));
    EXPECT_FALSE(ProcessIsRunning(0));
}

TEST(AtomicWrite, LeftoversOfEndedProcessesAreRemoved) {
    test::ResetDataFolder(false);
    const std::string folder = GetDataFolder() + "files";
    ASSERT_TRUE(CreateFolder(folder));
    const std::string target = folder + test::kSep + "systemset.ini";
    const std::string ended = Format(".tmp-%lu-", kEndedProcess);
    const std::string own = Format(".tmp-%lu-", CurrentProcessId());
    const struct {
        std::string name;
        bool kept;
    } files[] = {
        {"systemset.ini" + ended + "0", false},  // killed mid-write
        {"systemset.ini" + ended + "17", false},
        {"systemset.ini" + own + "900", true},  // this process's own, still being written
        {"other.ini" + ended + "0", true},      // another file's: left to its own writes
        {"systemset.ini.tmp-x-0", true},        // not a name we make
        {"systemset.ini" + ended, true},
        {"systemset.ini" + ended + "0x", true},
        {"systemset.ini.tmp--0", true},
        {"systemset.ini.bak", true},
    };
    for (const auto& f : files) test::WriteBytes(folder + test::kSep + f.name, "old");
    // A folder with a leftover's name is nobody's temporary file.
    ASSERT_TRUE(CreateFolder(folder + test::kSep + "systemset.ini" + ended + "5"));

    ASSERT_TRUE(WriteFileAtomically(target, "[a]\r\nb=1\r\n"));

    std::set<std::string> expected = {"systemset.ini", "systemset.ini" + ended + "5"};
    for (const auto& f : files)
        if (f.kept) expected.insert(f.name);
    EXPECT_EQ(Names(folder), expected);
    EXPECT_EQ(test::ReadBytes(target), "[a]\r\nb=1\r\n");
}

}  // namespace
}  // namespace qelmar
