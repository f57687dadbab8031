// HttpGet over WinINet: session, connection and request handles, the request sent with
// HttpSendRequestW so that the receive time-out can be set on the request handle first
// (Wine honours it only there, and ignores the connect time-out). WinINet has no deadline
// for a whole request: the body is read as it arrives, piece by piece (a plain
// InternetReadFile would wait until the whole buffer is full), with the request's deadline
// and minimum speed checked between pieces, and the receive time-out shortened so that no
// wait lasts past the deadline. Wine keeps the receive time-out that was set when the
// request was sent, so there one wait may outlast the deadline by up to that time-out.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <utility>

#include "base/process.h"
#include "base/text.h"
#include "base/winhandle.h"
#include "base/winstr.h"
#include "install/paths.h"
#include "update/http.h"
#include "update/http_limits.h"
#include "update/http_url.h"

namespace qelmar {

namespace {

// WinINet's own text for its error codes, the system's for the others.
std::string InternetErrorText(DWORD code) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                 FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             GetModuleHandleW(L"wininet.dll"), code, 0,
                             reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return Format("Internet error %lu", static_cast<unsigned long>(code));
    return Narrow(text);
}

void SetTimeout(HINTERNET h, DWORD option, int ms) {
    DWORD value = static_cast<DWORD>(ms);
    InternetSetOptionW(h, option, &value, sizeof(value));
}

// The agent text: the program's name, as a class-library session without one of its own
// would send.
std::wstring AgentName() {
    std::string name = FileNameOf(RunningProgramPath());
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return Widen(name.empty() ? std::string("qelmar") : name);
}

}  // namespace

struct HttpGet::Impl {
    UniqueInternet session, connection, request;
    int receiveMs = 0;
    RequestLimits limits;  // the deadline and the minimum speed

    // The receive time-out of the next wait: the chosen one, but never past the deadline.
    void LimitNextWait() {
        int ms = limits.WaitMs(receiveMs);
        if (ms > 0) SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, ms);
    }

    // The text of a failed WinINet call: the deadline's when that is what ended it.
    std::string FailureText(DWORD code) {
        std::string passed = limits.Passed();
        return passed.empty() ? InternetErrorText(code) : passed;
    }
};

HttpGet::HttpGet() = default;
HttpGet::~HttpGet() = default;

bool HttpGet::Open(const std::string& url, const HttpTimeouts& timeouts) {
    Close();
    error_.clear();
    switch (CheckHttpUrl(url)) {
        case UrlProblem::UnknownScheme:
            error_ = InternetErrorText(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
            return false;
        case UrlProblem::Invalid:
            error_ = InternetErrorText(ERROR_INTERNET_INVALID_URL);
            return false;
        case UrlProblem::None:
            break;
    }
    auto fail = [this](DWORD code) {
        error_ = InternetErrorText(code);
        impl_.reset();
        return false;
    };
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    d.limits = RequestLimits(timeouts);
    d.receiveMs = timeouts.receiveMs;
    d.session.reset(
        InternetOpenW(AgentName().c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!d.session) return fail(GetLastError());
    if (timeouts.connectMs > 0)
        SetTimeout(d.session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, timeouts.connectMs);
    if (timeouts.receiveMs > 0) {
        SetTimeout(d.session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts.receiveMs);
        SetTimeout(d.session.get(), INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, timeouts.receiveMs);
    }

    std::wstring wide = Widen(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.dwSchemeLength = 1;
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    parts.dwUserNameLength = 1;
    parts.dwPasswordLength = 1;
    if (!InternetCrackUrlW(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        return fail(GetLastError());
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring object(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (object.empty()) object = L"/";
    std::wstring user(parts.lpszUserName ? parts.lpszUserName : L"", parts.dwUserNameLength);
    std::wstring password(parts.lpszPassword ? parts.lpszPassword : L"", parts.dwPasswordLength);

    d.connection.reset(InternetConnectW(
        d.session.get(), host.c_str(), parts.nPort, user.empty() ? nullptr : user.c_str(),
        password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 1));
    if (!d.connection) return fail(GetLastError());
    // Always the server's answer: neither taken from nor written to the URL cache.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_TRANSFER_BINARY | (secure ? INTERNET_FLAG_SECURE : 0);
    d.request.reset(HttpOpenRequestW(d.connection.get(), L"GET", object.c_str(), nullptr, nullptr,
                                     nullptr, flags, 1));
    if (!d.request) return fail(GetLastError());
    if (timeouts.connectMs > 0)
        SetTimeout(d.request.get(), INTERNET_OPTION_CONNECT_TIMEOUT, timeouts.connectMs);
    if (timeouts.receiveMs > 0)
        SetTimeout(d.request.get(), INTERNET_OPTION_SEND_TIMEOUT, timeouts.receiveMs);
    d.LimitNextWait();
    if (!HttpSendRequestW(d.request.get(), nullptr, 0, nullptr, 0)) {
        error_ = d.FailureText(GetLastError());
        impl_.reset();
        return false;
    }
    // Wine reports a connection closed without any reply as a reply with no status line.
    if (StatusCode() == 0) return fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    d.limits.StartBody();
    return true;
}

long HttpGet::StatusCode() const {
    if (!impl_) return 0;
    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(impl_->request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                        &status, &size, nullptr))
        return 0;
    return static_cast<long>(status);
}

bool HttpGet::ContentLengthText(std::string* text) const {
    if (!impl_) return false;
    wchar_t buf[64] = {};
    DWORD size = sizeof(buf);
    if (!HttpQueryInfoW(impl_->request.get(), HTTP_QUERY_CONTENT_LENGTH, buf, &size, nullptr))
        return false;
    *text = Narrow(std::wstring(buf, size / sizeof(wchar_t)));
    return true;
}

long long HttpGet::Read(char* buffer, std::size_t size) {
    if (!impl_) return 0;
    Impl& d = *impl_;
    std::size_t filled = 0;
    auto fail = [this](std::string text) -> long long {
        error_ = std::move(text);
        return -1;
    };
    while (filled < size) {
        std::string passed = d.limits.Passed();
        if (!passed.empty()) return fail(passed);
        // Waits for the next piece, and takes no more than has arrived, so that control
        // comes back here between pieces however slowly they come.
        d.LimitNextWait();
        DWORD available = 0;
        if (!InternetQueryDataAvailable(d.request.get(), &available, 0, 0))
            return fail(d.FailureText(GetLastError()));
        if (available == 0) break;  // the end of the body
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - filled, available));
        DWORD got = 0;
        if (!InternetReadFile(d.request.get(), buffer + filled, want, &got))
            return fail(d.FailureText(GetLastError()));
        if (got == 0) break;
        filled += got;
        d.limits.CountBody(got);
    }
    return static_cast<long long>(filled);
}

void HttpGet::Close() { impl_.reset(); }

}  // namespace qelmar
