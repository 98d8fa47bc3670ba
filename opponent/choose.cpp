#include <algorithm>
#include <optional>

#include "opponent/opponent.h"
#include "opponent/search_state.h"

namespace mirtok {

namespace {

constexpr int maxLevel = levelCount - 1;
// Level 8 on a board it cannot search exhaustively plays one ply deeper than level 7.
constexpr std::uint8_t strongestBoundedLimit = maxLevel + 2;

struct Key {
    int row;
    int column;
};

std::uint8_t valueAt(const KeyGrid& grid, Key key) {
    return grid[static_cast<unsigned>(key.row * 3 + key.column)];
}

// The deal the game makes: every value 1 to 9 exactly once.
bool isDealtBoard(const KeyGrid& grid) {
    unsigned seen = 0;
    for (std::uint8_t v : grid) {
        if (v >= 1 && v <= 9) {
            seen |= 1u << v;
        }
    }
    return seen == 0x3FEu;
}

// The smallest key of the board, taken from the lowest row that holds it and leftmost
// there; on a board with a 1 this is the key the AnyKey fallback names.
Key smallestKeyOfBoard(const KeyGrid& grid) {
    Key best{0, 0};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Key k{r, c};
            if (valueAt(grid, k) < valueAt(grid, best) ||
                (valueAt(grid, k) == valueAt(grid, best) && r > best.row)) {
                best = k;
            }
        }
    }
    return best;
}

Key anyKeyFallback(const KeyGrid& grid) {
    std::optional<Key> found;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (valueAt(grid, {r, c}) == 1) {
                found = Key{r, c};
                break;  // on to the next row: the last row holding a 1 wins
            }
        }
    }
    // Boards without a 1 are never dealt; the smallest key keeps the same spirit.
    return found.value_or(smallestKeyOfBoard(grid));
}

Key lineFallback(const KeyGrid& grid, std::int32_t lineMode, std::int32_t lineIndex) {
    if (lineIndex < 0 || lineIndex > 2) {
        // No such line on the board: answer with a key that exists rather than read past it.
        return smallestKeyOfBoard(grid);
    }
    const int line = lineIndex;
    if (lineMode == static_cast<std::int32_t>(LineMode::InRow)) {
        return {line, indexOfSmallest(grid[line * 3 + 0], grid[line * 3 + 1], grid[line * 3 + 2])};
    }
    return {indexOfSmallest(grid[0 * 3 + line], grid[1 * 3 + line], grid[2 * 3 + line]), line};
}

bool isCandidate(const MoveRequest& request, Key key) {
    switch (request.lineMode) {
        case static_cast<std::int32_t>(LineMode::AnyKey):
            return true;
        case static_cast<std::int32_t>(LineMode::InRow):
            return key.row == request.lineIndex;
        case static_cast<std::int32_t>(LineMode::InColumn):
            return key.column == request.lineIndex;
        default:
            return false;
    }
}

}  // namespace

int indexOfSmallest(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (a < b) {
        return a < c ? 0 : 2;
    }
    return b < c ? 1 : 2;
}

std::uint8_t depthLimitFor(const MoveRequest& request) {
    const int level = std::clamp(request.level, 0, maxLevel);
    if (level < maxLevel) {
        return searchDepthByLevel[static_cast<unsigned>(level)];
    }
    // On the boards the game deals, a limit of the total is never reached (every key is at
    // least 1), so level 8 decides every press; elsewhere an exhaustive search has no bound.
    if (isDealtBoard(request.grid) && request.total <= 35) {
        return static_cast<std::uint8_t>(std::max(request.total, 1));
    }
    return strongestBoundedLimit;
}

template <Counting counting>
MoveReply chooseMove(const MoveRequest& request, const CandidateObserver* observer) {
    prepareSearch(request.grid, depthLimitFor(request));
    const std::int32_t effectiveMode = request.lineMode >= 0 ? request.lineMode : 1;
    const bool replyInRow = (1 - std::int64_t{effectiveMode}) != 0;

    std::optional<Key> bestWin;
    std::optional<Key> bestUndecided;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Key key{r, c};
            if (!isCandidate(request, key)) {
                continue;
            }
            const std::uint8_t value = valueAt(request.grid, key);
            const SearchResult result = evaluatePress<counting>(request.total, r, c, replyInRow);
            if (observer) {
                (*observer)(r, c, result);
            }
            switch (result) {
                case SearchResult::Win:
                    if (!bestWin || value > valueAt(request.grid, *bestWin)) {
                        bestWin = key;
                    }
                    break;
                case SearchResult::Undecided:
                    if (!bestUndecided || value < valueAt(request.grid, *bestUndecided)) {
                        bestUndecided = key;
                    }
                    break;
                case SearchResult::Loss:
                    break;
            }
        }
    }

    if (bestWin) {
        return {bestWin->row, bestWin->column, SearchResult::Win};
    }
    if (bestUndecided) {
        return {bestUndecided->row, bestUndecided->column, SearchResult::Undecided};
    }
    const Key fallback = request.lineMode == static_cast<std::int32_t>(LineMode::AnyKey)
                             ? anyKeyFallback(request.grid)
                             : lineFallback(request.grid, request.lineMode, request.lineIndex);
    return {fallback.row, fallback.column, SearchResult::Loss};
}

template MoveReply chooseMove<Counting::Off>(const MoveRequest&, const CandidateObserver*);
template MoveReply chooseMove<Counting::On>(const MoveRequest&, const CandidateObserver*);

}  // namespace mirtok
