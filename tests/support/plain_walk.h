#pragma once
// The yardstick: the opponent written the plainest way, step by step as the game's rules
// describe it, with no call counter and nothing clever. The benchmarks race the game's
// search against it and the tests hold the two to the same answers.

#include <cstdint>

#include "opponent/types.h"

namespace mirtok::plain {

MoveReply chooseMove(const MoveRequest& request);

// On the grid and depth limit of the last prepareSearch (or chooseMove).
SearchResult evaluatePress(std::int32_t total, int row, int column, bool replyInRow);
void prepareSearch(const KeyGrid& grid, std::uint8_t limit);

}  // namespace mirtok::plain
