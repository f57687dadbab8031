// One HTTP GET with a pull interface: send, read the status and Content-Length, then read
// the body piece by piece until a read of 0 bytes. WinINet on Windows, libcurl on Linux.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace qelmar {

struct HttpTimeouts {
    int connectMs = 0;  // 0: the platform's default
    // Give up when no data arrives for this long, while waiting for the reply and while
    // reading the body. 0: the platform's default.
    int receiveMs = 0;
    // Give up when the whole request, from Open to the last byte of the body, takes
    // longer than this, however steadily the bytes come. 0: no such limit.
    int totalMs = 0;
    // Give up when fewer than minBytesPerSecond body bytes a second arrive on average over
    // a stretch of speedWindowMs (measured from the end of Open). 0 in either: no such
    // limit.
    int minBytesPerSecond = 0;
    int speedWindowMs = 0;
};

class HttpGet {
public:
    HttpGet();
    ~HttpGet();
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    // Sends a GET for `url` (http or https; nothing in it is escaped or changed) and waits
    // for the reply headers; redirects are followed. False on a transport error, whose
    // text is then in Error().
    bool Open(const std::string& url, const HttpTimeouts& timeouts);

    long StatusCode() const;

    // The Content-Length header of the reply as text; false when there is none.
    bool ContentLengthText(std::string* text) const;

    // Reads the next bytes of the body into `buffer`, filling it unless the body ends
    // first, so that a short read is always the end. 0 at the end of the body (a
    // connection that closes early also just ends the body); -1 on a transport error such
    // as a time-out or a limit of HttpTimeouts passed, with its text in Error(): the
    // bytes that arrived in that read are not handed out, as the body did not end there.
    long long Read(char* buffer, std::size_t size);

    void Close();

    const std::string& Error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace qelmar
