/*
 * Ends a self-update by handing over from one launcher process to another. StartTempLauncher
 * starts the downloaded launcher with "-d <installed launcher>" and exits. In that new process,
 * FinishUpdateHandOver checks the target, copies its own running image over the installed
 * launcher, logs the MD5 and version, and starts it. Each failure is logged and the function
 * returns, so the current process carries on.
 */
#include "update/handover.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "base/fileutil.h"
#include "base/process.h"
#include "base/text.h"
#include "install/paths.h"
#include "update/fileinfo.h"
#include "update/updatefile.h"
#include "update/updatelog.h"
#include "update/updatemodule.h"

namespace qelmar {

namespace {

constexpr int kInUseWaitMs = 10000;  // the launcher that started us may still be ending
constexpr int kInUseRetryMs = 200;
constexpr unsigned long kOpenFailed = 110;  // "the system cannot open the file"

}  // namespace

void StartTempLauncher(DownloadedLauncher& tempExe, const std::string& installedExe) {
    // std::exit runs only once the new launcher has started; otherwise control falls through to
    // the log line.
    if (tempExe.Start({"-d", installedExe})) std::exit(0);
    WriteUpdateLog(updatelines::kStartFailed + tempExe.Path());
}

bool IsHandOverTarget(const std::string& target) { return IsLauncherPathInDataFolder(target); }

unsigned long CopySelfOver(ByteReader& self, const std::string& target, int waitMs) {
    const std::string fresh = TempSiblingPath(target);
    unsigned long code = CopyToNewFile(self, fresh);
    if (code != 0) return code;
    // The deadline covers only the rename retries; the copy into the new file is not timed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        code = ReplaceByRename(fresh, target);
        // Only an in-use error is retried. With waitMs 10000 and 200 ms pauses, that allows
        // roughly fifty attempts; any other error stops the loop at once.
        if (code == 0 || !IsFileInUseError(code) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kInUseRetryMs));
    }
    // On failure the copy beside the target is removed, and the target keeps the old launcher.
    if (code != 0) RemoveFile(fresh);
    return code;
}

void FinishUpdateHandOver(const std::string& commandLine) {
    const std::u16string line = Utf8ToUtf16(commandLine);
    // Two UTF-16 units means the line is exactly "-d", with nothing after it.
    if (line.size() == 2) return;  // just "-d": nothing to hand over
    try {
        // Everything after "-d" and the character after it, quotes and all.
        const std::string target = line.size() > 3 ? Utf16ToUtf8(line.substr(3)) : std::string();
        if (!IsHandOverTarget(target)) {
            WriteUpdateLog("Update failure.Target not in data folder:" + target);
            WriteUpdateLog(updatelines::kRule);
            return;
        }
        std::unique_ptr<ByteReader> self = OpenRunningImage();
        const unsigned long code = self ? CopySelfOver(*self, target, kInUseWaitMs) : kOpenFailed;
        // The reader on the running image is released before the logging and before the copied
        // launcher is started.
        self.reset();
        if (code != 0) {
            WriteUpdateLog(Format("Update failure.Error Code:%ld", static_cast<long>(code)));
            WriteUpdateLog(updatelines::kRule);
            return;
        }
        std::string md5;
        GetFileMd5(target, md5);
        WriteUpdateLog(Format("Finish download,current file md5=%s", md5.c_str()));
        WriteUpdateLog("Update success.Current Version:" + GetFileVersionText(target));
        WriteUpdateLog(updatelines::kRule);
        // By the time this exits, the update log has already been fully written for the new
        // launcher.
        if (StartProcess(target, {})) std::exit(0);
        // The installed launcher is replaced but would not start: carry on from here.
        WriteUpdateLog("ERROR!Start updated launcher failed:" + target);
    } catch (const std::exception& e) {
        WriteUpdateLog("Try Commond -d Exception");
        WriteUpdateLog(ErrorTextForLog(e.what()));
    }
}

}  // namespace qelmar
