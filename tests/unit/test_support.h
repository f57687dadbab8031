// Helpers shared by the unit tests: the sandboxed data folder, files and environment.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// Sets environment variables for the life of the object (an empty optional unsets one),
// and puts back what was there before.
class ScopedEnv {
public:
    explicit ScopedEnv(
        const std::vector<std::pair<std::string, std::optional<std::string>>>& vars) {
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                SetEnvVar(name.c_str(), *value);
            else
                UnsetEnvVar(name.c_str());
        }
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                SetEnvVar(it->first.c_str(), *it->second);
            else
                UnsetEnvVar(it->first.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Waits until a file exists at `path` (things that happen in other processes), at most
// `seconds`; whether it came.
inline bool WaitForFile(const std::string& path, int seconds = 60) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (PathExists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return PathExists(path);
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
