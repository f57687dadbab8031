// Helpers shared by the unit tests: the sandboxed data folder, files and environment.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/fileutil.h"
#include "base/process.h"
#include "install/paths.h"

namespace qelmar::test {

inline const std::string kSep(1, kPathSeparator);

inline void SetEnvVar(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnvVar(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

// The folder of the test program; the fixtures and the launcher are built beside it.
inline std::string TestBinDir() { return FolderOf(RunningProgramPath()); }

// Removes the data folder and makes an empty one, with or without `res`. Refuses to
// run outside the test sandbox, so a developer's own launcher data is never touched.
inline void ResetDataFolder(bool withRes) {
    const char* sandbox = std::getenv("QELMAR_TEST_SANDBOX");
    ASSERT_TRUE(sandbox && std::string(sandbox) == "1") << "run the tests through ctest";
    std::error_code ec;
    std::filesystem::remove_all(FsPath(DataFolderPath()), ec);
    std::filesystem::create_directories(FsPath(DataFolderPath()), ec);
    if (withRes) std::filesystem::create_directories(FsPath(ResFolderPath()), ec);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::remove(FsPath(path), ec);
    ASSERT_TRUE(WriteFileAtomically(path, bytes)) << path;
}

inline std::string ReadBytes(const std::string& path) {
    return ReadFileBytes(path).value_or("<missing>");
}

}  // namespace qelmar::test
