/*
 * Checks a request URL before either HttpGet edition sends it, and implements RequestLimits: the
 * whole-request deadline and the minimum body speed that both editions consult between waits.
 * Passed latches the first limit that is crossed. WaitMs caps each blocking wait so that it ends
 * by the deadline.
 */
#include "base/text.h"
#include "update/http_limits.h"
#include "update/http_url.h"

namespace qelmar {

UrlProblem CheckHttpUrl(const std::string& url) {
    // Any byte below 0x20, or DEL, makes the URL Invalid. This is checked before the scheme, so a
    // bad URL with a good scheme still reports Invalid.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return UrlProblem::Invalid;
    auto startsWith = [&url](const char* scheme) {
        size_t i = 0;
        for (; scheme[i]; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return UrlProblem::UnknownScheme;
    return UrlProblem::None;
}

}  // namespace qelmar

namespace qelmar {

namespace {

long long MsBetween(RequestLimits::Clock::time_point from, RequestLimits::Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

RequestLimits::RequestLimits(const HttpTimeouts& timeouts, Clock::time_point start)
    : limits_(timeouts), start_(start) {}

void RequestLimits::StartBody(Clock::time_point now) {
    bodyStarted_ = true;
    windowStart_ = now;
    // Bytes counted before the body started are not charged to the first stretch.
    windowBytes_ = bodyBytes_;
}

std::string RequestLimits::Passed(Clock::time_point now) {
    // Once a limit is passed, the same text is returned on every later call.
    if (!passed_.empty()) return passed_;
    if (limits_.totalMs > 0 && MsBetween(start_, now) >= limits_.totalMs) {
        passed_ = Format("Operation timed out: the request took longer than %d milliseconds",
                         limits_.totalMs);
    } else if (bodyStarted_ && limits_.minBytesPerSecond > 0 && limits_.speedWindowMs > 0) {
        const long long elapsed = MsBetween(windowStart_, now);
        if (elapsed >= limits_.speedWindowMs) {
            // The average over the whole stretch, however long the last wait made it.
            if ((bodyBytes_ - windowBytes_) * 1000 < limits_.minBytesPerSecond * elapsed) {
                passed_ =
                    Format("Operation too slow: less than %d bytes a second over %d milliseconds",
                           limits_.minBytesPerSecond, limits_.speedWindowMs);
            } else {
                // A stretch that meets the minimum starts a new one from now, so each stretch is
                // judged on its own.
                windowStart_ = now;
                windowBytes_ = bodyBytes_;
            }
        }
    }
    return passed_;
}

int RequestLimits::WaitMs(int wantMs, Clock::time_point now) const {
    if (limits_.totalMs <= 0) return wantMs;
    long long left = limits_.totalMs - MsBetween(start_, now);
    // Never 0 or negative, even past the deadline. For example, totalMs 5000 with 6000 ms gone
    // gives 1, so the wait returns almost at once and the next Passed call reports the deadline.
    if (left < 1) left = 1;
    if (wantMs > 0 && wantMs < left) return wantMs;
    return static_cast<int>(left);
}

}  // namespace qelmar
