#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "update/http_limits.h"

namespace qelmar {
namespace {

using Clock = RequestLimits::Clock;

const std::string kDeadline = "Operation timed out: the request took longer than 1000 milliseconds";
const std::string kTooSlow =
    "Operation too slow: less than 100 bytes a second over 1000 milliseconds";

// The rules on a made-up clock: each check happens at a chosen moment, after some bytes.
TEST(RequestLimits, DeadlineAndMinimumSpeed) {
    struct Check {
        int atMs;
        long long bytes;  // body bytes that arrived since the check before
        std::string passed;
    };
    const HttpTimeouts speed{0, 0, 0, 100, 1000};
    const struct {
        const char* name;
        HttpTimeouts timeouts;
        int bodyStartMs;
        std::vector<Check> checks;
    } cases[] = {
        {"no limits", {}, 0, {{0, 0, ""}, {100000000, 0, ""}}},
        // Counted from the start of the request, and it stays passed.
        {"deadline",
         {0, 0, 1000},
         900,
         {{999, 5000, ""}, {1000, 0, kDeadline}, {5000, 1, kDeadline}}},
        {"exactly the minimum, then one byte less",
         speed,
         0,
         {{999, 0, ""}, {1000, 100, ""}, {2000, 99, kTooSlow}}},
        {"a burst does not cover a later silence",
         speed,
         0,
         {{1000, 100000, ""}, {2000, 0, kTooSlow}}},
        // One late check judges the average of the whole stretch since the one before.
        {"a long stretch at the minimum", speed, 0, {{3000, 300, ""}}},
        {"a long stretch below the minimum", speed, 0, {{3000, 299, kTooSlow}}},
        // The wait for the reply's headers does not count against the body's speed.
        {"measured from the start of the body", speed, 5000, {{5999, 0, ""}, {6000, 0, kTooSlow}}},
    };
    const Clock::time_point start = Clock::now();
    auto at = [&start](int ms) { return start + std::chrono::milliseconds(ms); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestLimits limits(c.timeouts, start);
        limits.StartBody(at(c.bodyStartMs));
        for (const auto& check : c.checks) {
            SCOPED_TRACE(check.atMs);
            limits.CountBody(check.bytes);
            EXPECT_EQ(limits.Passed(at(check.atMs)), check.passed);
        }
    }
}

TEST(RequestLimits, WaitsEndByTheDeadline) {
    const Clock::time_point start = Clock::now();
    auto at = [&start](int ms) { return start + std::chrono::milliseconds(ms); };
    const RequestLimits deadline(HttpTimeouts{0, 0, 1000}, start);
    EXPECT_EQ(deadline.WaitMs(15000, at(400)), 600);
    EXPECT_EQ(deadline.WaitMs(100, at(400)), 100);
    EXPECT_EQ(deadline.WaitMs(0, at(400)), 600);  // no wish of its own
    EXPECT_EQ(deadline.WaitMs(15000, at(1500)), 1);
    const RequestLimits none(HttpTimeouts{0, 15000}, start);
    EXPECT_EQ(none.WaitMs(15000, at(400)), 15000);
}

}  // namespace
}  // namespace qelmar
