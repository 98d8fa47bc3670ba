#pragma once
// The computer opponent: a depth-limited, three-valued walk of the game tree.
//
// The search state (the grid, depthLimit, depthCounter) is program-wide: there is one search
// at a time, on the thread that handles the movie's commands, and tools and tests set and read
// it between searches (prepareSearch, depthLimit).

#include <array>
#include <cstdint>
#include <functional>

#include "opponent/types.h"

namespace mirtok {

// Depth limits for every level but the strongest: each is its level plus 2.
inline constexpr auto searchDepthByLevel = std::to_array<std::uint8_t>({2, 3, 4, 5, 6, 7, 8, 9});
static_assert(searchDepthByLevel.size() == levelCount - 1);

// The depth limit chooseMove uses for a request.
std::uint8_t depthLimitFor(const MoveRequest& request);

// Told of each candidate as it is evaluated, in scan order (for tools that explain a choice).
using CandidateObserver = std::function<void(int row, int column, SearchResult result)>;

// The game's search counts nothing; tools and tests that read callCount() ask for the
// counting instance of the same walk, chooseMove<Counting::On>.
enum class Counting : bool { Off, On };

// Chooses the computer's key for one request and tells whether it wins by force.
template <Counting counting = Counting::Off>
MoveReply chooseMove(const MoveRequest& request, const CandidateObserver* observer = nullptr);

// Position of the smallest of three values; among equal smallest, the later one.
int indexOfSmallest(std::uint8_t a, std::uint8_t b, std::uint8_t c);

// Evaluates a press of the key at (row, column) for the side making it, on the grid and
// depth limit set by prepareSearch (or by the last chooseMove).
template <Counting counting = Counting::Off>
SearchResult evaluatePress(std::int32_t total, int row, int column, bool replyInRow);

// Direct access to the module's search state, for tests and tools.
void prepareSearch(const KeyGrid& grid, std::uint8_t limit);
std::uint8_t depthLimit();

// Calls of evaluatePress that the rules make, nested ones included, as counted by the
// counting instances since the last resetCallCount (the walk itself makes far fewer).
std::uint64_t callCount();
void resetCallCount();

}  // namespace mirtok
