#pragma once
// When an open audio device counts as gone although SDL says nothing: SDL's PipeWire driver
// just stops asking for samples when its server restarts. A sink slow to start (Bluetooth
// resuming from suspend takes 0.5 to 2 s) must not look gone before its first buffer, so the
// first fill gets a grace of its own and the stall is counted from the last fill.

#include <chrono>
#include <cstdint>

namespace mirtok::host::audio {

struct StallRule {
    std::chrono::milliseconds firstFillWithin;
    std::chrono::milliseconds stalledAfter;

    // Times in nanoseconds of one clock; `lastFillNs` is 0 while the device has not asked yet.
    bool stalled(std::int64_t nowNs, std::int64_t openedNs, std::int64_t lastFillNs) const {
        if (lastFillNs == 0) {
            return nowNs - openedNs >= std::chrono::nanoseconds(firstFillWithin).count();
        }
        return nowNs - lastFillNs >= std::chrono::nanoseconds(stalledAfter).count();
    }
};

}  // namespace mirtok::host::audio
