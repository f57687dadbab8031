#include "update/updatemodule.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/fileutil.h"
#include "base/folder.h"
#include "base/process.h"
#include "base/text.h"
#include "install/paths.h"
#include "update/fileinfo.h"
#include "update/handover.h"
#include "update/signature.h"
#include "update/updatefile.h"
#include "update/updatelog.h"

namespace qelmar {

namespace updatelines {
const char kStatus[] = "Http QueryInfoStatusCode:%ld";
const char kCheckReply[] = "Server response check version msg:";
const char kFinishUpdate[] = "Finish Update.";
const char kRule[] = "=====================";
const char kDownloadStart[] = "ExcuUpdate,URL=";
const char kContentLength[] = "Content length:%ld";
const char kAlreadyComplete[] = "ERROR!Before download dwFileSize == dwToatlSize,exit";
const char kFinishSize[] = "Finish download,file size=%ld";
const char kFinishMd5[] = "Finish download,file md5=%s";
const char kDownloadException[] = "Try Download File Exception";
const char kSignatureRejected[] = "ERROR!Signature check failed,no hand-over:";
const char kNotNewer[] = "ERROR!Version check failed,no hand-over:";
const char kStartFailed[] = "ERROR!Start temp launcher failed,login goes on:";
}  // namespace updatelines

namespace {

const std::string kSep(1, kPathSeparator);

// An announced length above `cap`: the server is not believed, and nothing is read.
bool AnnouncesMoreThan(const HttpGet& request, long long cap) {
    std::string text;
    return request.ContentLengthText(&text) && LeadingLong(text) > cap;
}

// Counts go into the log through the "%ld" formats of its lines.
std::string WithCount(const char* format, long long value) {
    return Format(format, static_cast<long>(value));
}

}  // namespace

const long long kMaxDownloadSize = QELMAR_MAX_DOWNLOAD_SIZE;

std::string ErrorTextForLog(const std::string& text) {
    std::u16string wide = Utf8ToUtf16(text);
    if (wide.size() <= 254) return text;
    size_t keep = 254;
    if (wide[keep - 1] >= 0xD800 && wide[keep - 1] < 0xDC00) --keep;  // whole characters only
    wide.resize(keep);
    return Utf16ToUtf8(wide);
}

namespace {

// Whether the entry at `path` is, or holds, the running program: a launcher that carries on
// from the update cache folder (a hand-over that went on as a normal start) keeps its file.
bool HoldsRunningProgram(const std::string& path, const std::string& self) {
    std::error_code ec;
    return std::filesystem::equivalent(FsPath(path), FsPath(self), ec) ||
           std::filesystem::equivalent(FsPath(path), FsPath(FolderOf(self)), ec);
}

// Removes, from the update cache folder, the temporary launcher of older launchers (at
// `name`) and the download folders of earlier runs (named `prefix`...), whatever they are,
// links included, without following any link.
void RemoveEarlierDownloads(const std::string& cache, const std::string& name,
                            const std::string& prefix) {
    OpenFolder folder(cache);
    std::vector<FolderEntry> entries;
    if (!folder || !folder.List(&entries)) return;
    const std::string self = RunningProgramPath();
    for (const FolderEntry& entry : entries) {
        if (entry.name != name && entry.name.compare(0, prefix.size(), prefix) != 0) continue;
        if (HoldsRunningProgram(cache + kSep + entry.name, self)) continue;
        RemoveEntryTree(folder, entry);
    }
}

}  // namespace

CUpdateModule::CUpdateModule(const std::string& tempExeName, const std::string& relativeDataDir)
    : m_download(std::make_unique<DownloadedLauncher>()) {
    const std::string appData = AppDataFolder();
    const std::string cache = appData + kSep + "cache";
    if (!FolderExists(cache)) CreateFolder(cache);
    // "zrsomutmp.exe" downloads into a folder "zrsomutmp-XXXXXX" of this run's own.
    const std::string name = FileNameOf(tempExeName);
    const std::string prefix = name.substr(0, name.find_last_of('.')) + "-";
    RemoveEarlierDownloads(cache, name, prefix);
    m_privateFolder = MakePrivateFolder(cache, prefix);
    if (!m_privateFolder.empty()) m_strTempExe = m_privateFolder + tempExeName;
    m_strInstalledExe = appData + relativeDataDir + FileNameOf(RunningProgramPath());
    m_strDataDir = relativeDataDir;
}

CUpdateModule::~CUpdateModule() {
    m_download->Close();
    std::error_code ec;
    if (!m_privateFolder.empty()) std::filesystem::remove(FsPath(m_privateFolder), ec);
}

int CUpdateModule::WriteLog(const std::string& message) {
    return AppendUpdateLogLine(AppDataFolder() + m_strDataDir + "res" + kSep + "update.log",
                               message);
}

void CUpdateModule::LogException(const std::string& errorText) {
    WriteLog(updatelines::kDownloadException);
    WriteLog(ErrorTextForLog(errorText));
}

bool CUpdateModule::CheckVersion(const std::string& baseUrl, const std::string& checkPath,
                                 const std::string& version) {
    m_strCheckUrl = baseUrl + "/" + checkPath + version;
    const std::string reply = FetchCheckReply();
    WriteLog(updatelines::kCheckReply + reply);
    if (!IsDownloadAddress(reply)) {
        WriteLog(updatelines::kFinishUpdate);
        WriteLog(updatelines::kRule);
        return false;
    }
    m_strDownloadUrl = reply;
    return true;
}

std::string CUpdateModule::FetchCheckReply() {
    HttpGet request;
    if (!request.Open(m_strCheckUrl, m_checkTimeouts)) {
        LogException(request.Error());
        return std::string();
    }
    const long status = request.StatusCode();
    WriteLog(Format(updatelines::kStatus, status));
    if (status >= 400) return std::string();
    const std::string tooLong =
        Format("The reply is longer than %ld bytes", static_cast<long>(kMaxCheckReplySize));
    if (AnnouncesMoreThan(request, kMaxCheckReplySize)) {
        LogException(tooLong);
        return std::string();
    }
    std::string bytes;
    char piece[kCheckReadSize];
    for (;;) {
        long long n = request.Read(piece, sizeof(piece));
        if (n < 0) {
            LogException(request.Error());
            return std::string();
        }
        bytes.append(piece, static_cast<size_t>(n));
        if (bytes.size() > kMaxCheckReplySize) {
            LogException(tooLong);
            return std::string();
        }
        if (static_cast<size_t>(n) < sizeof(piece)) break;
    }
    return CheckReplyText(std::move(bytes));
}

bool CUpdateModule::DownloadLauncher(const std::string& url) {
    WriteLog(updatelines::kDownloadStart + url);
    HttpGet request;
    if (!request.Open(url, m_downloadTimeouts)) {
        LogException(request.Error());
        return false;
    }
    const long status = request.StatusCode();
    WriteLog(Format(updatelines::kStatus, status));
    if (status >= 400) return false;
    std::string lengthText;
    request.ContentLengthText(&lengthText);
    const long long total = LeadingLong(lengthText);
    WriteLog(WithCount(updatelines::kContentLength, total));
    if (AnnouncesMoreThan(request, kMaxDownloadSize)) {
        LogException("The announced length is more than " + std::to_string(kMaxDownloadSize) +
                     " bytes");
        return false;
    }

    // No resuming: the download always goes into a new file of this run's own folder,
    // from the first byte (the file is created now, as nothing may be there before it).
    if (!m_download->Create(m_strTempExe)) return false;  // cannot be written: nothing to log
    if (total == 0) {
        WriteLog(updatelines::kAlreadyComplete);
        m_download->Close();
        return false;
    }
    std::string error;
    const long long received = ReceiveBody(request, *m_download, total, &error);
    if (received == -1) return false;  // the file cannot be written: nothing to log
    if (received == -2) {
        m_download->Close();
        LogException(error);
        RemoveFile(m_strTempExe);  // no half-written launcher is left behind
        return false;
    }
    request.Close();
    if (received != total) {
        m_download->Close();
        return false;
    }
    // From here on the file is only read, and what is read is what was written.
    if (!m_download->Seal()) {
        LogException("The downloaded file cannot be opened again to be read");
        return false;
    }
    WriteLog(WithCount(updatelines::kFinishSize, total));
    std::string md5;
    GetMd5Of(*m_download, md5);
    WriteLog(Format(updatelines::kFinishMd5, md5.c_str()));
    return true;
}

long long ReceiveBody(HttpGet& request, DownloadedLauncher& file, long long limit,
                      std::string* error) {
    if (!file) return -1;
    std::vector<char> buffer(kTransferBufferSize);
    long long received = 0;
    for (;;) {  // only a read of 0 bytes ends the body
        // Never more than one byte past the limit is asked for.
        const size_t want = static_cast<size_t>(
            std::min<long long>(static_cast<long long>(buffer.size()), limit - received + 1));
        long long n = request.Read(buffer.data(), want);
        if (n < 0) {
            *error = request.Error();
            return -2;
        }
        if (n == 0) break;
        if (n > limit - received) {
            *error = "More than the announced " + std::to_string(limit) + " bytes arrived";
            return -2;
        }
        if (!file.Write(buffer.data(), static_cast<size_t>(n), error)) return -2;
        received += n;
    }
    return received;
}

bool CUpdateModule::VerifyLauncher(const std::string& url) {
    std::string problem;
    HttpGet request;
    std::string signature;
    if (!request.Open(url + ".sig", m_signatureTimeouts)) {
        problem = "no signature: " + request.Error();
    } else if (request.StatusCode() >= 400) {
        problem = Format("no signature: status %ld", request.StatusCode());
    } else if (AnnouncesMoreThan(request, kMaxSignatureSize)) {
        problem = "the signature is too large";
    } else {
        std::vector<char> buffer(kMaxSignatureSize + 1);
        long long n = request.Read(buffer.data(), buffer.size());
        if (n < 0)
            problem = "no signature: " + request.Error();
        else if (static_cast<size_t>(n) > kMaxSignatureSize)
            problem = "the signature is too large";
        else
            signature.assign(buffer.data(), static_cast<size_t>(n));
    }
    request.Close();
    if (problem.empty() && !m_download->Seal()) problem = "the downloaded file is not held";
    if (problem.empty() && VerifySignature(*m_download, signature, BuiltInUpdateKey(), &problem))
        return true;
    WriteLog(updatelines::kSignatureRejected + ErrorTextForLog(problem));
    m_download->Discard();  // an unverified program is not left ready to run
    return false;
}

bool CUpdateModule::IsNewerLauncher() {
    // Only forward: an older launcher, however well signed, would undo a fix.
    const std::string running = GetFileVersionText(RunningProgramPath());
    const std::string downloaded = m_download->VersionText();
    if (VersionIsHigher(downloaded, running)) return true;
    WriteLog(updatelines::kNotNewer +
             Format("downloaded %s, running %s", downloaded.c_str(), running.c_str()));
    m_download->Discard();
    return false;
}

void CUpdateModule::ExcuUpdate(const std::string& url) {
    if (!DownloadLauncher(url) || !VerifyLauncher(url) || !IsNewerLauncher()) return;
    StartTempLauncher(*m_download, m_strInstalledExe);
}

}  // namespace qelmar
