#include "update/updatemodule.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/fileutil.h"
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

CUpdateModule::CUpdateModule(const std::string& tempExeName, const std::string& relativeDataDir) {
    const std::string appData = AppDataFolder();
    const std::string self = RunningProgramPath();
    m_strTempExe = appData + kSep + "cache";
    if (!FolderExists(m_strTempExe)) CreateFolder(m_strTempExe);
    m_strTempExe += tempExeName;
    // A temporary launcher left by an earlier run goes; the one running this very code
    // (a hand-over that went on as a normal start) stays, as Windows keeps a running
    // program's file anyway.
    std::error_code ec;
    if (PathExists(m_strTempExe) &&
        !std::filesystem::equivalent(FsPath(m_strTempExe), FsPath(self), ec))
        RemoveFile(m_strTempExe);
    m_strInstalledExe = appData + relativeDataDir + FileNameOf(self);
    m_strDataDir = relativeDataDir;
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

    // No resuming: the set-up removed any earlier file, so the download always starts
    // from the first byte and the request asks for the whole file.
    const long long existing = OpenedFileLength(m_strTempExe);
    if (existing == total) {
        WriteLog(updatelines::kAlreadyComplete);
        return false;
    }
    std::string error;
    const long long received =
        ReceiveBody(request, m_strTempExe, std::max(0LL, total - existing), &error);
    if (received == -1) return false;  // the file cannot be written: nothing to log
    if (received == -2) {
        LogException(error);
        RemoveFile(m_strTempExe);  // no half-written launcher is left behind
        return false;
    }
    request.Close();
    if (existing + received != total) return false;
    WriteLog(WithCount(updatelines::kFinishSize, total));
    std::string md5;
    GetFileMd5(m_strTempExe, md5);
    WriteLog(Format(updatelines::kFinishMd5, md5.c_str()));
    return true;
}

long long ReceiveBody(HttpGet& request, const std::string& path, long long limit,
                      std::string* error) {
    AppendFile file;
    if (!file.Open(path)) return -1;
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
    if (problem.empty() &&
        VerifyFileSignature(m_strTempExe, signature, BuiltInUpdateKey(), &problem))
        return true;
    WriteLog(updatelines::kSignatureRejected + ErrorTextForLog(problem));
    RemoveFile(m_strTempExe);  // an unverified program is not left ready to run
    return false;
}

void CUpdateModule::ExcuUpdate(const std::string& url) {
    if (!DownloadLauncher(url) || !VerifyLauncher(url)) return;
    StartTempLauncher(m_strTempExe, m_strInstalledExe);
}

}  // namespace qelmar
