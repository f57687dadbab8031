/*
 * Decides whether a launcher started outside the data folder should hand over to the installed
 * launcher. The folder test compares resolved path steps, and the choice compares the files'
 * version texts. StartNewerInstalledCopy gathers the paths and starts the installed copy with the
 * same arguments.
 */
#include "install/newercopy.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/fileutil.h"
#include "base/process.h"
#include "base/text.h"
#include "install/install.h"
#include "install/paths.h"
#include "update/fileinfo.h"

namespace qelmar {

namespace {

// The names of a path's steps as the file system resolves them; nothing when it cannot.
bool ResolvedSteps(const std::string& path, std::vector<std::string>& steps) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves links in the existing part and normalizes the rest lexically, so a
    // missing file below a real folder still resolves.
    const fs::path resolved = fs::weakly_canonical(FsPath(path), ec);
    if (ec || resolved.empty()) return false;
    for (const fs::path& step : resolved) {
        const std::string name = step.u8string();
        // Separators of the root and the empty name a trailing separator leaves.
        if (name.empty() || name == "/" || name == "\\") continue;
        steps.push_back(name);
    }
    return true;
}

bool SameStep(const std::string& a, const std::string& b) {
    // Windows names compare without regard to case.
    return kPathSeparator == '\\' ? EqualsIgnoreCase(a, b) : a == b;
}

}  // namespace

bool LiesInsideFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    std::vector<std::string> p, f;
    // The path needs more steps than the folder, so the folder itself does not lie inside it;
    // /a/b/x inside /a/b compares a and b, then gives true.
    if (!ResolvedSteps(path, p) || !ResolvedSteps(folder, f) || p.size() <= f.size()) return false;
    for (size_t i = 0; i < f.size(); ++i)
        if (!SameStep(p[i], f[i])) return false;
    return true;
}

bool ShouldStartInstalledCopy(const std::string& running, const std::string& dataFolder,
                              const std::string& installed) {
    // A launcher inside the data folder never hands over, which keeps the installed copy from
    // starting itself.
    if (running.empty() || installed.empty() || LiesInsideFolder(running, dataFolder) ||
        IsSameFile(running, installed))
        return false;
    return InstalledCopyIsNewer(GetFileVersionText(installed), GetFileVersionText(running));
}

bool StartNewerInstalledCopy() {
    if (!HaveAppDataFolder()) return false;
    const std::string running = RunningProgramPath();
    const std::string installed = InstalledLauncherPath();
    if (!ShouldStartInstalledCopy(running, DataFolderPath(), installed)) return false;
    if (StartProcessWithOwnArguments(installed)) return true;
    std::fprintf(stderr, "qelmar: could not start the newer installed launcher %s; going on\n",
                 installed.c_str());
    return false;
}

}  // namespace qelmar
