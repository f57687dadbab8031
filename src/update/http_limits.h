// The limits of HttpTimeouts that hold for a whole request (its deadline and the minimum
// speed of its body), kept by one portable object that both editions ask in their own
// loops, so that they give up at the same points with the same texts.
#pragma once

#include <chrono>
#include <string>

#include "update/http.h"

namespace qelmar {

class RequestLimits {
public:
    using Clock = std::chrono::steady_clock;

    RequestLimits() = default;  // no limits
    // The request starts at `start`.
    explicit RequestLimits(const HttpTimeouts& timeouts, Clock::time_point start = Clock::now());

    // The body starts: the minimum speed is measured from here on.
    void StartBody(Clock::time_point now = Clock::now());
    void CountBody(long long bytes) { bodyBytes_ += bytes; }

    // The text of the limit that has been passed (it stays passed); empty while none has.
    std::string Passed(Clock::time_point now = Clock::now());

    // How long one blocking wait may last so that it ends by the deadline: `wantMs` (0 or
    // less: no wish) capped by the time left, at least 1 ms; `wantMs` when there is no
    // deadline.
    int WaitMs(int wantMs, Clock::time_point now = Clock::now()) const;

private:
    HttpTimeouts limits_{};
    Clock::time_point start_{};
    bool bodyStarted_ = false;
    Clock::time_point windowStart_{};
    long long windowBytes_ = 0;  // bodyBytes_ when the current stretch began
    long long bodyBytes_ = 0;
    std::string passed_;
};

}  // namespace qelmar
