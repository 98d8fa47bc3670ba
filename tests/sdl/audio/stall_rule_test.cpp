/*
 * Checks the audio stall rule against a table of clock readings in nanoseconds, with the stream
 * opened at 1000 ms. Until a first fill 3000 ms may pass from the open; afterwards 400 ms from the
 * last fill.
 */
#include "sdl/audio/stall_rule.h"

#include <gtest/gtest.h>

namespace mirtok::host::audio {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t ms = 1'000'000;

TEST(StallRule, CountsFromTheLastFillAndGivesTheFirstFillLonger) {
    const StallRule rule{3000ms, 400ms};
    struct Case {
        const char* what;
        std::int64_t now;
        std::int64_t lastFill;  // 0: none yet
        // Reaching the limit already counts: at 4300 ms a fill at 3900 ms is 400 ms old and
        // stalled, one a nanosecond later is not.
        bool stalled;
    };
    // Opened at 1000 ms.
    const Case cases[] = {
        {"just opened", 1000 * ms, 0, false},
        {"a sink resuming from suspend, 2 s on", 3000 * ms, 0, false},
        {"no fill 3 s after the open", 4000 * ms, 0, true},
        {"filled late, then asking on time", 4300 * ms, 3900 * ms + 1, false},
        {"filled late, then silent for 400 ms", 4300 * ms, 3900 * ms, true},
        {"stopped asking soon after the open", 1500 * ms, 1010 * ms, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rule.stalled(c.now, 1000 * ms, c.lastFill), c.stalled) << c.what;
    }
}

}  // namespace
}  // namespace mirtok::host::audio
