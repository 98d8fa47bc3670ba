#include "opponent/opponent.h"
#include "opponent/search_state.h"

namespace mirtok {

namespace detail {
SearchState searchState;
}

using detail::searchState;

namespace {

// The walk itself. `ply` is what depthCounter would hold during this call, 8-bit wrap
// included; it travels in a register instead of a global written twice per call, which
// nothing could observe mid-search and which costs a third of the search's time.
// The flag is a template argument because it simply alternates from ply to ply.
template <bool ReplyInRow>
SearchResult walk(std::int32_t total, int row, int column, std::uint8_t ply) {
    ++searchState.calls;
    if (ply > searchState.depthLimit) {
        return SearchResult::Undecided;
    }
    // Widened so that no total, however far below zero, can overflow.
    const std::int64_t remaining =
        std::int64_t{total} - searchState.grid[static_cast<unsigned>(row * 3 + column)];
    if (remaining < 0) {
        return SearchResult::Loss;
    }
    if (remaining == 0) {
        return SearchResult::Win;
    }
    // remaining lies in 1..total here, so it fits the 32-bit total of the answers.
    const auto next = static_cast<std::int32_t>(remaining);
    const auto nextPly = static_cast<std::uint8_t>(ply + 1);
    bool undecided = false;
    for (int i = 0; i < 3; ++i) {
        const SearchResult answer =
            ReplyInRow ? walk<false>(next, row, i, nextPly) : walk<true>(next, i, column, nextPly);
        if (answer == SearchResult::Win) {
            return SearchResult::Loss;  // the first winning answer settles it
        }
        undecided = undecided || answer == SearchResult::Undecided;
    }
    return undecided ? SearchResult::Undecided : SearchResult::Win;
}

}  // namespace

// Leaves depthCounter as it found it: 0 between searches.
SearchResult evaluatePress(std::int32_t total, int row, int column, bool replyInRow) {
    const auto ply = static_cast<std::uint8_t>(searchState.depthCounter + 1);
    return replyInRow ? walk<true>(total, row, column, ply) : walk<false>(total, row, column, ply);
}

void prepareSearch(const KeyGrid& grid, std::uint8_t limit) {
    searchState.grid = grid;
    searchState.depthLimit = limit;
    searchState.depthCounter = 0;
}

std::uint8_t depthLimit() {
    return searchState.depthLimit;
}
std::uint8_t depthCounter() {
    return searchState.depthCounter;
}
std::uint64_t callCount() {
    return searchState.calls;
}
void resetCallCount() {
    searchState.calls = 0;
}

}  // namespace mirtok
