// The update object: the addresses and paths of one update run, carried through the
// version check, the download of the new launcher and the hand-over to it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "update/checkreply.h"
#include "update/http.h"

namespace qelmar {

// The version check waits 5 s for the connection and 15 s for data; the download gives
// up after 30 s without data. Either way the login goes on. Bytes that come steadily but
// slowly restart those waits, so each request also has a deadline: the check and the
// signature (a line and a few hundred bytes) 30 s in all; the launcher (a few MB) 10
// minutes, which still brings 9 MB over a line of 16 KB/s, and at least 1 KB a second
// on average over every 30 s, so that a server trickling bytes is given up on in about
// half a minute rather than at the deadline.
constexpr HttpTimeouts kCheckTimeouts{5000, 15000, 30000};
constexpr HttpTimeouts kDownloadTimeouts{30000, 30000, 10 * 60 * 1000, 1024, 30000};
constexpr HttpTimeouts kSignatureTimeouts{30000, 30000, 30000};
constexpr std::size_t kCheckReadSize = 1024;  // the reply is read in these pieces
// A reply is a download address: a server that sends more is not believed, so that an
// endless reply can neither fill the memory nor hold the login window for ever.
constexpr std::size_t kMaxCheckReplySize = 64 * 1024;
constexpr std::size_t kTransferBufferSize = 256 * 1024;  // the download's pieces
constexpr std::size_t kMaxSignatureSize = 16 * 1024;
// The largest launcher believed (a build setting, 256 MB unless chosen otherwise): a longer
// announced length is refused before anything is written, and the download stops as soon
// as more arrives than was announced, so that a lying server cannot fill the disk.
extern const long long kMaxDownloadSize;

// The log lines of the self-update.
namespace updatelines {
extern const char kStatus[];             // "Http QueryInfoStatusCode:%ld"
extern const char kCheckReply[];         // "Server response check version msg:"
extern const char kFinishUpdate[];       // "Finish Update."
extern const char kRule[];               // 21 equals signs
extern const char kDownloadStart[];      // "ExcuUpdate,URL="
extern const char kContentLength[];      // "Content length:%ld"
extern const char kAlreadyComplete[];    // "ERROR!Before download dwFileSize == dwToatlSize,exit"
extern const char kFinishSize[];         // "Finish download,file size=%ld"
extern const char kFinishMd5[];          // "Finish download,file md5=%s"
extern const char kDownloadException[];  // "Try Download File Exception"
extern const char kSignatureRejected[];  // a download whose signature does not verify
extern const char kNotNewer[];           // a download that is no newer than the running one
extern const char kStartFailed[];        // the temporary launcher could not be started
}  // namespace updatelines

// At most 254 characters of an error text, as the log takes them.
std::string ErrorTextForLog(const std::string& text);

class DownloadedLauncher;

class CUpdateModule {
public:
    // `tempExeName`: the temporary launcher's name with a leading separator (text 113);
    // `relativeDataDir`: the data folder relative to application data, with a separator
    // at both ends (texts 114 and 112). Creates the update cache folder when missing and
    // removes what earlier runs left in it (never following a link), then makes this run's
    // private download folder there; the temporary launcher is that folder + tempExeName.
    CUpdateModule(const std::string& tempExeName, const std::string& relativeDataDir);
    ~CUpdateModule();  // removes the private folder when it stayed empty

    // Asks the interface server; true when the reply is a download address (then in
    // m_strDownloadUrl).
    bool CheckVersion(const std::string& baseUrl, const std::string& checkPath,
                      const std::string& version);

    // The body of the reply to a GET of m_strCheckUrl; empty when there is none.
    std::string FetchCheckReply();

    // Downloads the new launcher and hands over to it; returns only when there is nothing
    // to hand over (or its start failed), and the login goes on.
    void ExcuUpdate(const std::string& downloadUrl);

    // The steps of ExcuUpdate before the hand-over, on the downloaded file, which stays
    // held open from its creation to its start. DownloadLauncher: true when exactly the
    // announced length arrived. VerifyLauncher: true when the signature at `downloadUrl` +
    // ".sig" matches the file. IsNewerLauncher: true when the file's version is higher than
    // the running launcher's. A file that fails a check is deleted and the refusal logged.
    bool DownloadLauncher(const std::string& downloadUrl);
    bool VerifyLauncher(const std::string& downloadUrl);
    bool IsNewerLauncher();

    // The downloaded launcher as it is held.
    DownloadedLauncher& Downloaded() { return *m_download; }

    // Appends one line to the update log in the data folder named by m_strDataDir.
    int WriteLog(const std::string& message);

    std::string m_strCheckUrl;      // the version-check address
    std::string m_strTempExe;       // the temporary launcher file (the download's target)
    std::string m_strInstalledExe;  // the installed launcher, replaced by the hand-over
    std::string m_strDataDir;       // data folder relative to application data
    std::string m_strDownloadUrl;   // the download address from the check's reply

    // The time limits of the three requests (the values above; tests shorten them).
    HttpTimeouts m_checkTimeouts = kCheckTimeouts;
    HttpTimeouts m_downloadTimeouts = kDownloadTimeouts;
    HttpTimeouts m_signatureTimeouts = kSignatureTimeouts;

private:
    void LogException(const std::string& errorText);

    std::string m_privateFolder;                     // this run's download folder
    std::unique_ptr<DownloadedLauncher> m_download;  // the temporary launcher, held
};

// The download's transfer: appends the body of `request` to `file` in pieces of
// kTransferBufferSize until a read of 0 bytes. The number of bytes received, or -1 when
// the file is not open (nothing read) or -2 on a network or file error, or when more than
// `limit` bytes arrive (its text in `error`; the bytes past the limit are not written).
long long ReceiveBody(HttpGet& request, DownloadedLauncher& file, long long limit,
                      std::string* error);

}  // namespace qelmar
