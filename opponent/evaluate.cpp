#include <algorithm>
#include <limits>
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
    void add(unsigned) {}
    std::uint64_t calls() const { return 0; }
};

template <>
struct Tally<Counting::On> {
    std::uint64_t count = 0;
    void add(unsigned n) { count += n; }
    std::uint64_t calls() const { return count; }
};

// A node of the walk is a press that left `remaining` (at least 1); its answers lie on one
// line, known from the press alone: the press's row (InRow) or its column. An answer that
// ends the game is decided where its press stands, by one subtraction, instead of by a
// call of its own; the tally still adds every call the rules make, in the rules' order.

// Every answer ends the game: the press wins unless one of them reaches zero.
template <Counting counting>
SearchResult allAnswersFinal(std::int32_t remaining, const Line& answers, Tally<counting>& tally) {
    const bool first = remaining == answers.keys[0];
    const bool second = remaining == answers.keys[1];
    const bool third = remaining == answers.keys[2];
    tally.add(first ? 1 : second ? 2 : 3);
    return (first | second | third) ? Loss : Win;
}

// Answers at the last ply within the limit: each ends the game or is Undecided, its own
// three answers lying past the limit.
template <Counting counting>
SearchResult answersAtLastPly(std::int32_t remaining, const Line& answers, Tally<counting>& tally) {
    const std::int32_t a = remaining - answers.keys[0];
    const std::int32_t b = remaining - answers.keys[1];
    const std::int32_t c = remaining - answers.keys[2];
    if constexpr (counting == Counting::On) {
        const auto cost = [](std::int32_t left) { return left > 0 ? 4u : 1u; };
        tally.add(cost(a) + (a != 0 ? cost(b) + (b != 0 ? cost(c) : 0u) : 0u));
    }
    if ((a == 0) | (b == 0) | (c == 0)) {
        return Loss;
    }
    return ((a > 0) | (b > 0) | (c > 0)) ? Undecided : Win;
}

// The three answers in order: one that reaches zero or wins by force makes the press a Loss
// at once, and the rest are never looked at. `valueOfAnswer(left, i)` evaluates the answer
// at position i, which leaves `left` (at least 1).
// Always inlined: each walk keeps the loop in its own body, with branches of its own.
template <Counting counting, class AnswerValue>
[[gnu::always_inline]] inline SearchResult answersInTurn(std::int32_t remaining,
                                                         const Line& answers,
                                                         Tally<counting>& tally,
                                                         AnswerValue valueOfAnswer) {
    bool undecided = false;
    for (unsigned i = 0; i < 3; ++i) {
        tally.add(1);
        const std::int32_t left = remaining - answers.keys[i];
        if (left < 0) {
            continue;
        }
        if (left == 0) {
            return Loss;
        }
        const SearchResult answer = valueOfAnswer(left, static_cast<int>(i));
        if (answer == Win) {
            return Loss;
        }
        undecided = undecided || answer == Undecided;
    }
    return undecided ? Undecided : Win;
}

// Where the limit cannot be reached (every key at least 1 and no more plies to go than
// the limit leaves) the ply need not travel at all. The loop is written out: through
// answersInTurn the compiler no longer folds each row's call into its column's, and the
// exhaustive level runs a third slower.
template <Counting counting, bool InRow>
SearchResult belowTheLimit(std::int32_t remaining, int line, Tally<counting>& tally) {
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
                                        ? allAnswersFinal(left, next, tally)
                                        : belowTheLimit<counting, !InRow>(left, i, tally);
        if (answer == Win) {
            return Loss;
        }
        undecided = undecided || answer == Undecided;
    }
    return undecided ? Undecided : Win;
}

// One walk for each number of plies left below the press, up to what the deepest level
// asks for: the limit is settled at compile time, and each ply has branches of its own
// for the processor to learn.
constexpr int deepestFixedWalk = 9;

template <Counting counting, bool InRow, int PliesLeft>
SearchResult withinPlies(std::int32_t remaining, int line, Tally<counting>& tally) {
    const Line& answers = searchState.lines[InRow][static_cast<unsigned>(line)];
    if constexpr (PliesLeft == 0) {
        tally.add(3);
        return Undecided;
    } else if constexpr (PliesLeft == 1) {
        return answersAtLastPly(remaining, answers, tally);
    } else {
        if (remaining <= answers.smallest) {
            return allAnswersFinal(remaining, answers, tally);
        }
        if (searchState.everyPressLowersTheTotal && remaining <= PliesLeft) {
            return belowTheLimit<counting, InRow>(remaining, line, tally);
        }
        return answersInTurn(remaining, answers, tally, [&](std::int32_t left, int i) {
            return withinPlies<counting, !InRow, PliesLeft - 1>(left, i, tally);
        });
    }
}

template <Counting counting, bool InRow, int... PliesLeft>
SearchResult withinFixedPlies(std::integer_sequence<int, PliesLeft...>, int pliesLeft,
                              std::int32_t remaining, int line, Tally<counting>& tally) {
    using Walk = SearchResult (*)(std::int32_t, int, Tally<counting>&);
    static constexpr Walk walks[] = {&withinPlies<counting, InRow, PliesLeft>...};
    return walks[pliesLeft](remaining, line, tally);
}

// `ply` is what depthCounter would hold while the press is evaluated, 8-bit wrap included;
// it travels with the call, and nothing outside the walk could observe it mid-search.
template <Counting counting, bool InRow>
SearchResult valueOfPress(std::int32_t remaining, int line, std::uint8_t ply,
                          Tally<counting>& tally) {
    // An 8-bit ply never passes a limit of 255 (it wraps to 0 first): that limit cuts nothing.
    const int pliesLeft = searchState.depthLimit == std::numeric_limits<std::uint8_t>::max()
                              ? std::numeric_limits<int>::max()
                              : searchState.depthLimit - ply;
    if (pliesLeft <= deepestFixedWalk) {
        return withinFixedPlies<counting, InRow>(
            std::make_integer_sequence<int, deepestFixedWalk + 1>{}, pliesLeft, remaining, line,
            tally);
    }
    const Line& answers = searchState.lines[InRow][static_cast<unsigned>(line)];
    if (remaining <= answers.smallest) {
        return allAnswersFinal(remaining, answers, tally);
    }
    if (searchState.everyPressLowersTheTotal && remaining <= pliesLeft) {
        return belowTheLimit<counting, InRow>(remaining, line, tally);
    }
    const auto answerPly = static_cast<std::uint8_t>(ply + 1);
    return answersInTurn(remaining, answers, tally, [&](std::int32_t left, int i) {
        return valueOfPress<counting, !InRow>(left, i, answerPly, tally);
    });
}

}  // namespace

template <Counting counting>
SearchResult evaluatePress(std::int32_t total, int row, int column, bool replyInRow) {
    Tally<counting> tally;
    tally.add(1);
    const auto ply = static_cast<std::uint8_t>(searchState.depthCounter + 1);
    SearchResult result = Undecided;
    if (ply <= searchState.depthLimit) {
        // Widened so that no total, however far below zero, can overflow.
        const std::int64_t remaining =
            std::int64_t{total} - searchState.grid[static_cast<unsigned>(row * 3 + column)];
        if (remaining <= 0) {
            result = remaining == 0 ? Win : Loss;
        } else {
            // remaining lies in 1..total here, so it fits the 32-bit total of the answers.
            const auto left = static_cast<std::int32_t>(remaining);
            result = replyInRow ? valueOfPress<counting, true>(left, row, ply, tally)
                                : valueOfPress<counting, false>(left, column, ply, tally);
        }
    }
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
    searchState.everyPressLowersTheTotal = *std::min_element(grid.begin(), grid.end()) >= 1;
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
