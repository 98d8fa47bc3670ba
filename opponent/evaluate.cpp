#include <algorithm>
#include <utility>

#include "opponent/opponent.h"
#include "opponent/search_state.h"

namespace mirtok {

namespace detail {
SearchState searchState;
}

using detail::Line;
using detail::searchState;

namespace {

using enum SearchResult;

// Where counting is off, the tally is nothing at all and the walk compiles without it.
template <Counting counting>
struct Tally {
    void add(std::uint64_t) {}
    std::uint64_t calls() const { return 0; }
};

template <>
struct Tally<Counting::On> {
    std::uint64_t count = 0;
    void add(std::uint64_t n) { count += n; }
    std::uint64_t calls() const { return count; }
};

// A node of the walk is a press that left `remaining` (at least 1) at `ply`; its answers lie
// on one line, which follows from the press alone: InRow, the press's row, else its column.
// Answers that end the game are decided where their press stands, each by a subtraction,
// rather than by a call of their own; the tally still counts every call the rules make.

template <Counting counting, bool InRow>
SearchResult answersTo(std::int32_t remaining, int line, std::uint8_t ply, Tally<counting>& tally);
template <Counting counting, bool InRow>
SearchResult answersBelowTheLimit(std::int32_t remaining, int line, Tally<counting>& tally);

// Answers at the last ply within the limit: each ends the game or is Undecided, its own
// three answers lying past the limit.
template <Counting counting>
SearchResult answersAtLastPly(std::int32_t remaining, const Line& line, Tally<counting>& tally) {
    const std::int32_t a = remaining - line.keys[0];
    const std::int32_t b = remaining - line.keys[1];
    const std::int32_t c = remaining - line.keys[2];
    if constexpr (counting == Counting::On) {
        // In order, up to the first that reaches zero.
        const auto cost = [](std::int32_t left) { return left > 0 ? 4u : 1u; };
        tally.add(cost(a) + (a != 0 ? cost(b) + (b != 0 ? cost(c) : 0u) : 0u));
    }
    if ((a == 0) | (b == 0) | (c == 0)) {
        return Loss;
    }
    return (a > 0) | (b > 0) | (c > 0) ? Undecided : Win;
}

// Every answer ends the game: the press wins unless one of them reaches zero.
template <Counting counting>
SearchResult answersAllFinal(std::int32_t remaining, const Line& line, Tally<counting>& tally) {
    const bool first = remaining == line.keys[0];
    const bool second = remaining == line.keys[1];
    const bool third = remaining == line.keys[2];
    tally.add(first ? 1 : second ? 2 : 3);
    return first | second | third ? Loss : Win;
}

template <Counting counting, bool InRow>
SearchResult valueOf(std::int32_t remaining, int line, std::uint8_t ply, Tally<counting>& tally) {
    const auto answerPly = static_cast<std::uint8_t>(ply + 1);
    if (answerPly > searchState.depthLimit) {
        tally.add(3);
        return Undecided;
    }
    const Line& answers = searchState.lines[InRow][static_cast<unsigned>(line)];
    if (remaining <= answers.smallest) {
        return answersAllFinal(remaining, answers, tally);
    }
    if (static_cast<std::uint8_t>(answerPly + 1) > searchState.depthLimit) {
        return answersAtLastPly(remaining, answers, tally);
    }
    if (ply + remaining <= searchState.unboundedReach) {
        return answersBelowTheLimit<counting, InRow>(remaining, line, tally);
    }
    return answersTo<counting, InRow>(remaining, line, ply, tally);
}

template <Counting counting, bool InRow>
SearchResult answersTo(std::int32_t remaining, int line, std::uint8_t ply, Tally<counting>& tally) {
    const Line& answers = searchState.lines[InRow][static_cast<unsigned>(line)];
    const auto answerPly = static_cast<std::uint8_t>(ply + 1);
    bool undecided = false;
    for (int i = 0; i < 3; ++i) {
        tally.add(1);
        const std::int32_t left = remaining - answers.keys[static_cast<unsigned>(i)];
        if (left < 0) {
            continue;
        }
        if (left == 0) {
            return Loss;  // the first winning answer settles it
        }
        const SearchResult answer = valueOf<counting, !InRow>(left, i, answerPly, tally);
        if (answer == Win) {
            return Loss;
        }
        undecided = undecided || answer == Undecided;
    }
    return undecided ? Undecided : Win;
}

// The same walk where the limit cannot be reached: every key is at least 1, so no press
// lies deeper than the remaining total, and the ply need not travel at all.
template <Counting counting, bool InRow>
SearchResult answersBelowTheLimit(std::int32_t remaining, int line, Tally<counting>& tally) {
    const Line& answers = searchState.lines[InRow][static_cast<unsigned>(line)];
    bool undecided = false;
    for (int i = 0; i < 3; ++i) {
        tally.add(1);
        const std::int32_t left = remaining - answers.keys[static_cast<unsigned>(i)];
        if (left < 0) {
            continue;
        }
        if (left == 0) {
            return Loss;
        }
        const Line& next = searchState.lines[!InRow][static_cast<unsigned>(i)];
        const SearchResult answer = left <= next.smallest
                                        ? answersAllFinal(left, next, tally)
                                        : answersBelowTheLimit<counting, !InRow>(left, i, tally);
        if (answer == Win) {
            return Loss;
        }
        undecided = undecided || answer == Undecided;
    }
    return undecided ? Undecided : Win;
}

// The walk once more for each number of plies left below the press, up to the deepest the
// levels ask for: the limit is then settled at compile time, and each ply has its own
// branches to predict.
constexpr int deepestFixedWalk = 9;

template <Counting counting, bool InRow, int PliesLeft>
SearchResult answersWithin(std::int32_t remaining, int line, Tally<counting>& tally) {
    const Line& answers = searchState.lines[InRow][static_cast<unsigned>(line)];
    if constexpr (PliesLeft == 0) {
        tally.add(3);
        return Undecided;
    } else if constexpr (PliesLeft == 1) {
        return answersAtLastPly(remaining, answers, tally);
    } else {
        if (remaining <= answers.smallest) {
            return answersAllFinal(remaining, answers, tally);
        }
        if (remaining <= searchState.unboundedReach - searchState.depthLimit + PliesLeft) {
            return answersBelowTheLimit<counting, InRow>(remaining, line, tally);
        }
        bool undecided = false;
        for (int i = 0; i < 3; ++i) {
            tally.add(1);
            const std::int32_t left = remaining - answers.keys[static_cast<unsigned>(i)];
            if (left < 0) {
                continue;
            }
            if (left == 0) {
                return Loss;
            }
            const SearchResult answer =
                answersWithin<counting, !InRow, PliesLeft - 1>(left, i, tally);
            if (answer == Win) {
                return Loss;
            }
            undecided = undecided || answer == Undecided;
        }
        return undecided ? Undecided : Win;
    }
}

template <Counting counting, bool InRow, int... PliesLeft>
SearchResult dispatch(std::integer_sequence<int, PliesLeft...>, int pliesLeft,
                      std::int32_t remaining, int line, Tally<counting>& tally) {
    using Walk = SearchResult (*)(std::int32_t, int, Tally<counting>&);
    static constexpr Walk walks[] = {&answersWithin<counting, InRow, PliesLeft>...};
    return walks[pliesLeft](remaining, line, tally);
}

template <Counting counting, bool InRow>
SearchResult valueOfPress(std::int32_t remaining, int line, std::uint8_t ply,
                          Tally<counting>& tally) {
    const int pliesLeft = searchState.depthLimit - ply;
    if (pliesLeft <= deepestFixedWalk) {
        return dispatch<counting, InRow>(std::make_integer_sequence<int, deepestFixedWalk + 1>{},
                                         pliesLeft, remaining, line, tally);
    }
    return valueOf<counting, InRow>(remaining, line, ply, tally);
}

// `ply` is what depthCounter would hold during each call, 8-bit wrap included; it travels
// in a register, and nothing outside the walk could observe it mid-search.
template <Counting counting>
SearchResult evaluate(std::int32_t total, int row, int column, bool replyInRow,
                      Tally<counting>& tally) {
    tally.add(1);
    const auto ply = static_cast<std::uint8_t>(searchState.depthCounter + 1);
    if (ply > searchState.depthLimit) {
        return Undecided;
    }
    // Widened so that no total, however far below zero, can overflow.
    const std::int64_t remaining =
        std::int64_t{total} - searchState.grid[static_cast<unsigned>(row * 3 + column)];
    if (remaining < 0) {
        return Loss;
    }
    if (remaining == 0) {
        return Win;
    }
    // remaining lies in 1..total here, so it fits the 32-bit total of the answers.
    const auto next = static_cast<std::int32_t>(remaining);
    return replyInRow ? valueOfPress<counting, true>(next, row, ply, tally)
                      : valueOfPress<counting, false>(next, column, ply, tally);
}

}  // namespace

template <Counting counting>
SearchResult evaluatePress(std::int32_t total, int row, int column, bool replyInRow) {
    Tally<counting> tally;
    const SearchResult result = evaluate(total, row, column, replyInRow, tally);
    searchState.calls += tally.calls();
    return result;
}

template SearchResult evaluatePress<Counting::Off>(std::int32_t, int, int, bool);
template SearchResult evaluatePress<Counting::On>(std::int32_t, int, int, bool);

void prepareSearch(const KeyGrid& grid, std::uint8_t limit) {
    searchState.grid = grid;
    searchState.depthLimit = limit;
    searchState.depthCounter = 0;
    for (unsigned n = 0; n < 3; ++n) {
        Line& column = searchState.lines[0][n];
        Line& row = searchState.lines[1][n];
        for (unsigned i = 0; i < 3; ++i) {
            column.keys[i] = grid[i * 3 + n];
            row.keys[i] = grid[n * 3 + i];
        }
        column.smallest = std::min({column.keys[0], column.keys[1], column.keys[2]});
        row.smallest = std::min({row.keys[0], row.keys[1], row.keys[2]});
    }
    const bool keysEndTheGame = *std::min_element(grid.begin(), grid.end()) >= 1;
    searchState.unboundedReach = keysEndTheGame ? limit : -1;
}

std::uint8_t depthLimit() {
    return searchState.depthLimit;
}
std::uint64_t callCount() {
    return searchState.calls;
}
void resetCallCount() {
    searchState.calls = 0;
}

}  // namespace mirtok
