#pragma once
// The opponent's program-wide search state. Only the opponent's own sources include this.

#include <array>
#include <cstdint>

#include "opponent/types.h"

namespace mirtok::detail {

// One row or column of the grid, in the order its keys answer a press, widened once so that
// the walk subtracts them as they stand.
struct Line {
    std::array<std::int32_t, 3> keys;
    std::int32_t smallest;
};

struct SearchState {
    KeyGrid grid{};
    std::uint8_t depthLimit = 0;
    std::uint8_t depthCounter = 0;
    std::uint64_t calls = 0;
    // The grid again, by lines: lines[0][c] is column c, lines[1][r] is row r. Set with it.
    std::array<std::array<Line, 3>, 2> lines{};
    // No key of 0: a press at ply p that leaves r can lead to no call past ply p + r.
    bool everyPressLowersTheTotal = false;
};

extern SearchState searchState;

}  // namespace mirtok::detail
