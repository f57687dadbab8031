#include "update/updatedriver.h"

#include "base/process.h"
#include "install/paths.h"
#include "install/texts.h"
#include "update/fileinfo.h"
#include "update/updatelog.h"
#include "update/updatemodule.h"

namespace qelmar {

void RunUpdate() {
    // Without an application-data folder there is nowhere to keep the log or the download
    // (the paths would start at the root of the file system).
    if (!HaveAppDataFolder()) return;
    CheckUpdateLogSize();
    const std::string sep(1, kPathSeparator);
    CUpdateModule module(LoadText(kTextTempLauncherName),
                         LoadText(kTextRelativeDataRoot) + LoadText(kTextGameCode) + sep);
    const std::string base = LoadText(kTextApiBase);
    const std::string path = LoadText(kTextCheckPath);
    const std::string version = GetFileVersionText(RunningProgramPath());
    module.WriteLog(base + "/" + path + version);
    if (module.CheckVersion(base, path, version)) module.ExcuUpdate(module.m_strDownloadUrl);
}

}  // namespace qelmar
