#include <gtest/gtest.h>

#include <limits>

#include "opponent/opponent.h"

namespace mirtok {
namespace {

// Rows 7 2 9 / 4 1 6 / 3 8 5.
constexpr KeyGrid exampleGrid{7, 2, 9, 4, 1, 6, 3, 8, 5};

struct PressCase {
    std::int32_t total;
    int row;
    int column;
    bool replyInRow;
    std::uint8_t limit;
    SearchResult result;
    std::uint64_t calls;
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << "total " << c.total << " key (" << c.row << "," << c.column << ") replyInRow "
        << c.replyInRow << " limit " << int{c.limit};
}

class EvaluatePress : public ::testing::TestWithParam<PressCase> {};

TEST_P(EvaluatePress, GivesResultAndCallCount) {
    const PressCase& c = GetParam();
    prepareSearch(exampleGrid, c.limit);
    resetCallCount();
    EXPECT_EQ(evaluatePress<Counting::On>(c.total, c.row, c.column, c.replyInRow), c.result);
    EXPECT_EQ(callCount(), c.calls);
    EXPECT_EQ(evaluatePress(c.total, c.row, c.column, c.replyInRow), c.result);
}

TEST_P(EvaluatePress, NothingStaysBehindFromTheSearchBefore) {
    const PressCase& c = GetParam();
    // A deep search of keys of 0 at another limit, then a search cut off at once.
    for (std::uint8_t before : {7, 0}) {
        prepareSearch(KeyGrid{}, before);
        evaluatePress<Counting::On>(5, 2, 2, true);
        evaluatePress(5, 2, 2, false);
        prepareSearch(exampleGrid, c.limit);
        resetCallCount();
        EXPECT_EQ(evaluatePress<Counting::On>(c.total, c.row, c.column, c.replyInRow), c.result);
        EXPECT_EQ(callCount(), c.calls);
        EXPECT_EQ(evaluatePress(c.total, c.row, c.column, c.replyInRow), c.result);
    }
}

using enum SearchResult;

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, EvaluatePress,
    ::testing::Values(
        // An exact hit and an overshoot decide at once, either flag.
        PressCase{6, 1, 2, false, 1, Win, 1}, PressCase{6, 1, 2, true, 9, Win, 1},
        PressCase{6, 0, 2, false, 1, Loss, 1}, PressCase{6, 0, 2, true, 9, Loss, 1},
        // Ply 1 is already past a limit of 0: the exact hit is not seen.
        PressCase{6, 1, 2, false, 0, Undecided, 1}, PressCase{6, 1, 2, true, 0, Undecided, 1},
        PressCase{11, 0, 0, false, 9, Loss, 3}, PressCase{11, 0, 2, false, 9, Win, 4},
        PressCase{2, 1, 1, true, 2, Loss, 3}, PressCase{30, 1, 1, false, 2, Undecided, 13},
        PressCase{4, 1, 1, false, 2, Undecided, 10}, PressCase{4, 1, 1, false, 3, Loss, 5},
        PressCase{12, 1, 1, false, 3, Undecided, 26}, PressCase{12, 1, 1, false, 4, Win, 36}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, EvaluatePress,
    ::testing::Values(
        // The first answer, the key itself, reaches zero: the other two are never evaluated.
        PressCase{14, 0, 0, false, 9, Loss, 2},
        // Answering with the very key just pressed, in the row or in the column.
        PressCase{2, 1, 1, false, 2, Loss, 3}, PressCase{2, 1, 1, true, 2, Loss, 3},
        PressCase{2, 1, 1, true, 200, Loss, 3},
        // Totals already at or below zero lose at once.
        PressCase{0, 1, 1, false, 5, Loss, 1}, PressCase{-7, 2, 2, true, 5, Loss, 1},
        PressCase{std::numeric_limits<std::int32_t>::min(), 0, 2, false, 5, Loss, 1}));

TEST(EvaluatePressLimits, ExactHitWithinLimitWinsAndOnePlyPastItIsUndecided) {
    // Key 1 leaves 1; the answers in column 1 are 2 (overshoot), 1 (exact hit), 8.
    prepareSearch(exampleGrid, 2);
    EXPECT_EQ(evaluatePress(2, 1, 1, false), Loss);  // the answer's exact hit at ply 2 is seen
    prepareSearch(exampleGrid, 1);
    EXPECT_EQ(evaluatePress(2, 1, 1, false), Undecided);  // ... and at ply 2 > limit it is not
}

TEST(EvaluatePressLimits, KeyOfValueZeroWinsAtTotalZero) {
    prepareSearch(KeyGrid{0, 1, 2, 3, 4, 5, 6, 7, 8}, 3);
    EXPECT_EQ(evaluatePress(0, 0, 0, false), Win);
    EXPECT_EQ(evaluatePress(0, 0, 1, false), Loss);
}

TEST(EvaluatePressLimits, ZeroKeysAreBoundedByTheLimitAlone) {
    prepareSearch(KeyGrid{}, 12);
    resetCallCount();
    EXPECT_EQ(evaluatePress<Counting::On>(5, 0, 0, true), Undecided);
    EXPECT_EQ(callCount(), (1594323u - 1) / 2);  // the full ternary tree of plies 1 to 13
}

}  // namespace
}  // namespace mirtok
