// HttpGet over libcurl's multi interface, turned into a pull interface: the transfer is
// driven only while the caller waits for headers or body bytes.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/text.h"
#include "update/http.h"
#include "update/http_limits.h"
#include "update/http_url.h"

namespace qelmar {

namespace {

// libcurl refuses blanks and 8-bit bytes in an address; they go out escaped. Everything
// else is sent as given.
std::string EscapeForCurl(const std::string& url) {
    std::string out;
    for (unsigned char c : url) {
        if (c == ' ' || c >= 0x80)
            out += Format("%%%02X", c);
        else
            out.push_back(static_cast<char>(c));
    }
    return out;
}

void GlobalInit() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

}  // namespace

struct HttpGet::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string pending;  // body bytes received but not yet read
    size_t pendingAt = 0;
    char* target = nullptr;  // the buffer of the Read in progress
    size_t targetRoom = 0;
    size_t targetFilled = 0;
    bool headersDone = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
    long status = 0;
    bool haveLength = false;
    std::string length;
    int idleMs = 0;  // give up after this long without a byte (0: never)
    std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
    RequestLimits limits;  // the deadline and the minimum speed
    std::string timeoutText;

    ~Impl() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* impl = static_cast<Impl*>(self);
        impl->lastData = std::chrono::steady_clock::now();
        std::string line(data, size * count);
        if (line.compare(0, 5, "HTTP/") == 0) {  // a new reply (after a 1xx or a redirect)
            impl->haveLength = false;
            impl->length.clear();
        } else if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(impl->easy, CURLINFO_RESPONSE_CODE, &code);
            char* redirect = nullptr;
            curl_easy_getinfo(impl->easy, CURLINFO_REDIRECT_URL, &redirect);
            bool followed = code / 100 == 3 && redirect != nullptr;
            if (code / 100 != 1 && !followed) {
                impl->status = code;
                impl->headersDone = true;
            }
        } else {
            size_t colon = line.find(':');
            if (colon != std::string::npos &&
                EqualsIgnoreCase(std::string_view(line).substr(0, colon), "Content-Length")) {
                std::string value = line.substr(colon + 1);
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                    value.erase(0, 1);
                while (!value.empty() && (value.back() == '\r' || value.back() == '\n' ||
                                          value.back() == ' ' || value.back() == '\t'))
                    value.pop_back();
                impl->haveLength = true;
                impl->length = value;
            }
        }
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* impl = static_cast<Impl*>(self);
        impl->lastData = std::chrono::steady_clock::now();
        size_t bytes = size * count;
        impl->limits.CountBody(static_cast<long long>(bytes));
        // Straight into the reader's buffer while it has room; the rest waits in `pending`.
        if (impl->Drained() && impl->target) {
            size_t n = std::min(bytes, impl->targetRoom);
            std::memcpy(impl->target, data, n);
            impl->target += n;
            impl->targetRoom -= n;
            impl->targetFilled += n;
            if (impl->targetRoom == 0) impl->target = nullptr;
            data += n;
            bytes -= n;
        }
        if (bytes == 0) return size * count;
        if (impl->Drained()) {  // start over at the front; never move unread bytes
            impl->pending.clear();
            impl->pendingAt = 0;
        }
        impl->pending.append(data, bytes);
        return size * count;
    }

    // One round of the transfer: move whatever the socket has, note the end.
    void Step() {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                finished = true;
                result = msg->data.result;
            }
        }
        if (!finished && running == 0) {  // never spin on a transfer that went away
            finished = true;
            result = CURLE_RECV_ERROR;
        }
        if (!finished && idleMs > 0 && IdleMs() >= idleMs) {
            finished = true;
            result = CURLE_OPERATION_TIMEDOUT;
            timeoutText = Format("Operation timed out: no data for %d milliseconds", idleMs);
        }
        if (!finished) {
            std::string passed = limits.Passed();
            if (!passed.empty()) {
                finished = true;
                result = CURLE_OPERATION_TIMEDOUT;
                timeoutText = passed;
            }
        }
    }

    long long IdleMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - lastData)
            .count();
    }

    // Waits for the socket, for curl's next timer, for the end of the idle time or for
    // the deadline.
    void Wait() {
        long long wait = 1000;
        if (idleMs > 0) wait = std::max(1LL, std::min(wait, idleMs - IdleMs()));
        wait = limits.WaitMs(static_cast<int>(wait));
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr);
    }

    bool Drained() const { return pendingAt == pending.size(); }

    std::string ErrorText() const {
        if (!timeoutText.empty()) return timeoutText;
        return errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
    }
};

HttpGet::HttpGet() = default;
HttpGet::~HttpGet() = default;

bool HttpGet::Open(const std::string& url, const HttpTimeouts& timeouts) {
    Close();
    error_.clear();
    switch (CheckHttpUrl(url)) {
        case UrlProblem::UnknownScheme:
            error_ = "The URL does not use a recognized protocol";
            return false;
        case UrlProblem::Invalid:
            error_ = "The URL is invalid";
            return false;
        case UrlProblem::None:
            break;
    }
    GlobalInit();
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    d.easy = curl_easy_init();
    d.multi = curl_multi_init();
    if (!d.easy || !d.multi) {
        error_ = "out of memory";
        impl_.reset();
        return false;
    }
    const std::string escaped = EscapeForCurl(url);
    curl_easy_setopt(d.easy, CURLOPT_URL, escaped.c_str());
    curl_easy_setopt(d.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(d.easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(d.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(d.easy, CURLOPT_ERRORBUFFER, d.errorBuffer);
    curl_easy_setopt(d.easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(d.easy, CURLOPT_HEADERDATA, &d);
    curl_easy_setopt(d.easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(d.easy, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(d.easy, CURLOPT_BUFFERSIZE, 64L * 1024);
    if (timeouts.connectMs > 0)
        curl_easy_setopt(d.easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs));
    d.idleMs = timeouts.receiveMs;
    d.lastData = std::chrono::steady_clock::now();
    d.limits = RequestLimits(timeouts, d.lastData);
    d.pending.reserve(4u << 20);
    curl_multi_add_handle(d.multi, d.easy);
    while (!d.headersDone && !d.finished) {
        d.Step();
        if (!d.headersDone && !d.finished) d.Wait();
    }
    if (!d.headersDone) {
        if (d.result == CURLE_OK) {  // a reply without a body ended the transfer
            curl_easy_getinfo(d.easy, CURLINFO_RESPONSE_CODE, &d.status);
            d.headersDone = true;
        } else {
            error_ = d.ErrorText();
            impl_.reset();
            return false;
        }
    }
    d.limits.StartBody();
    return true;
}

long HttpGet::StatusCode() const { return impl_ ? impl_->status : 0; }

bool HttpGet::ContentLengthText(std::string* text) const {
    if (!impl_ || !impl_->haveLength) return false;
    *text = impl_->length;
    return true;
}

long long HttpGet::Read(char* buffer, std::size_t size) {
    if (!impl_) return 0;
    Impl& d = *impl_;
    std::size_t filled = 0;
    while (filled < size) {
        std::size_t available = d.pending.size() - d.pendingAt;
        if (available > 0) {
            std::size_t n = std::min(available, size - filled);
            std::memcpy(buffer + filled, d.pending.data() + d.pendingAt, n);
            d.pendingAt += n;
            filled += n;
            continue;
        }
        if (d.finished) {
            // The body has ended. A connection closed before the announced length is an
            // end like any other; the caller sees the short count.
            if (d.result == CURLE_OK || d.result == CURLE_PARTIAL_FILE) break;
            error_ = d.ErrorText();
            return -1;
        }
        // Let the transfer write into the rest of the buffer.
        d.target = buffer + filled;
        d.targetRoom = size - filled;
        d.targetFilled = 0;
        d.Step();
        if (d.targetFilled == 0 && d.Drained() && !d.finished) {
            d.Wait();
            d.Step();
        }
        filled += d.targetFilled;
        d.target = nullptr;
        d.targetRoom = 0;
    }
    return static_cast<long long>(filled);
}

void HttpGet::Close() { impl_.reset(); }

}  // namespace qelmar
