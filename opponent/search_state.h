#pragma once
// The opponent's program-wide search state. Only the opponent's own sources include this.

#include <cstdint>

#include "opponent/types.h"

namespace mirtok::detail {

struct SearchState {
    KeyGrid grid{};
    std::uint8_t depthLimit = 0;
    std::uint8_t depthCounter = 0;
    std::uint64_t calls = 0;
};

extern SearchState searchState;

}  // namespace mirtok::detail
