#include "update/handover.h"

#include <chrono>
#include <cstdlib>
#include <exception>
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

bool SameFolderText(const std::string& a, const std::string& b) {
    // Windows paths compare without regard to case.
    return kPathSeparator == '\\' ? EqualsIgnoreCase(a, b) : a == b;
}

bool IsSeparator(char c) { return c == kPathSeparator || (kPathSeparator == '\\' && c == '/'); }

}  // namespace

void StartTempLauncher(const std::string& tempExe, const std::string& installedExe) {
    MakeExecutable(tempExe);
    if (StartProcess(tempExe, {"-d", installedExe})) std::exit(0);
    WriteUpdateLog(updatelines::kStartFailed + tempExe);
}

bool IsHandOverTarget(const std::string& target) {
    const std::string data = DataFolderPath();
    if (target.size() <= data.size() + 1 || !SameFolderText(target.substr(0, data.size()), data) ||
        !IsSeparator(target[data.size()]))
        return false;
    const bool windows = kPathSeparator == '\\';
    std::string step;
    const std::string rest = target.substr(data.size() + 1) + kPathSeparator;
    for (char c : rest) {
        if (!IsSeparator(c)) {
            if (windows && c == ':') return false;  // a drive or a stream
            step.push_back(c);
            continue;
        }
        if (step.empty() || step == "." || step == "..") return false;
        // Windows drops trailing dots and blanks, which would turn "..." into "..".
        if (windows && (step.back() == '.' || step.back() == ' ')) return false;
        step.clear();
    }
    return true;
}

unsigned long CopySelfOver(const std::string& self, const std::string& target, int waitMs) {
    const std::string fresh = TempSiblingPath(target);
    unsigned long code = CopyToNewFile(self, fresh);
    if (code != 0) return code;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        code = ReplaceByRename(fresh, target);
        if (code == 0 || !IsFileInUseError(code) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kInUseRetryMs));
    }
    if (code != 0) RemoveFile(fresh);
    return code;
}

void FinishUpdateHandOver(const std::string& commandLine) {
    const std::u16string line = Utf8ToUtf16(commandLine);
    if (line.size() == 2) return;  // just "-d": nothing to hand over
    try {
        // Everything after "-d" and the character after it, quotes and all.
        const std::string target = line.size() > 3 ? Utf16ToUtf8(line.substr(3)) : std::string();
        const std::string self = RunningProgramPath();
        if (!IsHandOverTarget(target)) {
            WriteUpdateLog("Update failure.Target not in data folder:" + target);
            WriteUpdateLog(updatelines::kRule);
            return;
        }
        const unsigned long code = CopySelfOver(self, target, kInUseWaitMs);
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
        if (StartProcess(target, {})) std::exit(0);
        // The installed launcher is replaced but would not start: carry on from here.
        WriteUpdateLog("ERROR!Start updated launcher failed:" + target);
    } catch (const std::exception& e) {
        WriteUpdateLog("Try Commond -d Exception");
        WriteUpdateLog(ErrorTextForLog(e.what()));
    }
}

}  // namespace qelmar
