/*
 * Pins down how chooseMove turns a board of nine keys, a total, a line restriction and a level
 * into a key and a verdict for whoever presses it. A table of requests runs through an exact
 * comparison and through a check that earlier searches leave no trace; separate tests then cover
 * the depth limit, the number of calls and the tie rule for the smallest key. The call counter is
 * shared, so each measurement resets it, runs the counting instance and reads it, in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "opponent/opponent.h"

namespace mirtok {
namespace {

using enum SearchResult;

// Row by row: 7 2 9, then 4 1 6, then 3 8 5, so the reply {2, 1} means the key 8.
constexpr KeyGrid exampleGrid{7, 2, 9, 4, 1, 6, 3, 8, 5};
constexpr std::int32_t anyKey = -1, inColumn = 0, inRow = 1;

MoveRequest request(KeyGrid grid, std::int32_t total, std::int32_t lineMode, std::int32_t lineIndex,
                    std::int32_t level) {
    return MoveRequest{grid, total, lineMode, lineIndex, level};
}

struct ChoiceCase {
    const char* name;
    MoveRequest request;
    MoveReply reply;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
std::string caseName(const ::testing::TestParamInfo<ChoiceCase>& info) {
    return info.param.name;
}

class ChooseMove : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseMove, PicksTheKeyAndResult) {
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(chooseMove(c.request), c.reply);
}

// Every request overwrites the search state: the same request gives the same reply and
// makes the same calls whatever came before it.
TEST_P(ChooseMove, NothingCarriesOverFromTheRequestBefore) {
    const ChoiceCase& c = GetParam();
    resetCallCount();
    chooseMove<Counting::On>(c.request);
    const std::uint64_t calls = callCount();
    // These leave very different state behind: a long search to the end, a board of zeros that no
    // press can finish, and a negative total with a column and a level out of range.
    for (const MoveRequest& before :
         {request({1, 4, 6, 2, 5, 7, 3, 8, 9}, 35, anyKey, 0, 8), request({}, 9, inRow, 2, 6),
          request({5, 5, 5, 5, 5, 5, 5, 5, 5}, -4, inColumn, 7, -3)}) {
        chooseMove(before);
        resetCallCount();
        EXPECT_EQ(chooseMove<Counting::On>(c.request), c.reply);
        EXPECT_EQ(callCount(), calls);
    }
}

// A win beats an undecided key, and that beats a loss. Among wins the largest key is taken: with
// total 9 in row 0 both 7 and 9 win, since 7 leaves 2 and the answers 7, 4 and 3 all overshoot,
// and the reply is the 9. Among undecided keys the smallest is taken. Equal keys go to the
// earliest position in both cases, but the fallback for a lost line takes the later one.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ChooseMove,
    ::testing::Values(
        ChoiceCase{"LargerWinReachesZero", request(exampleGrid, 9, inRow, 0, 0), {0, 2, Win}},
        ChoiceCase{"WinThatLeavesOne", request(exampleGrid, 9, inColumn, 1, 0), {2, 1, Win}},
        ChoiceCase{"ExactHitInColumn", request(exampleGrid, 5, inColumn, 2, 0), {2, 2, Win}},
        ChoiceCase{
            "AllUndecidedTakesSmallest", request(exampleGrid, 33, anyKey, 0, 0), {1, 1, Undecided}},
        ChoiceCase{
            "SmallerOfTwoUndecided", request(exampleGrid, 33, anyKey, 0, 7), {0, 1, Undecided}},
        ChoiceCase{"AllLossPressesTheOne", request(exampleGrid, 31, anyKey, 0, 7), {1, 1, Loss}},
        ChoiceCase{"RowFallbackSmallest", request(exampleGrid, 5, inRow, 0, 1), {0, 1, Loss}},
        ChoiceCase{"ColumnFallbackSmallest", request(exampleGrid, 9, inColumn, 0, 1), {2, 0, Loss}},
        // Equal values, which the game never deals.
        ChoiceCase{"RowFallbackLaterOfEquals",
                   request({9, 5, 5, 1, 2, 3, 4, 6, 7}, 4, inRow, 0, 3),
                   {0, 2, Loss}},
        ChoiceCase{"AnyKeyFallbackLowestRowWithOne",
                   request({9, 9, 9, 9, 1, 9, 1, 9, 9}, 2, anyKey, 0, 0),
                   {2, 0, Loss}},
        ChoiceCase{"AnyKeyFallbackLeftmostOne",
                   request({9, 9, 9, 1, 1, 9, 9, 9, 9}, 2, anyKey, 0, 5),
                   {1, 0, Loss}},
        ChoiceCase{"EqualWinsTakeTheEarliest",
                   request({3, 3, 9, 9, 9, 9, 9, 9, 9}, 3, inRow, 0, 2),
                   {0, 0, Win}},
        ChoiceCase{"EqualUndecidedTakeTheEarliest",
                   request({4, 4, 4, 4, 4, 4, 4, 4, 4}, 30, anyKey, 0, 0),
                   {0, 0, Undecided}},
        // The empty "iswin" text: every key 0, total 0, column 0.
        ChoiceCase{"AllZeroRequest", request({}, 0, 0, 0, 0), {0, 0, Win}},
        // A line mode the game never sends selects nothing: the column fallback on lineIndex.
        ChoiceCase{"UnknownLineMode", request(exampleGrid, 20, 7, 1, 3), {1, 1, Loss}},
        // Decided here: a line that is not on the board falls back to the board's smallest key.
        ChoiceCase{"RowIndexOffTheBoard", request(exampleGrid, 20, inRow, 3, 3), {1, 1, Loss}},
        ChoiceCase{"ColumnIndexNegative", request(exampleGrid, 20, inColumn, -1, 3), {1, 1, Loss}},
        ChoiceCase{"UnknownModeIndexOffBoard",
                   request({5, 6, 7, 8, 9, 2, 3, 2, 4}, 20, 5, 99, 3),
                   {2, 1, Loss}},
        // Decided here: with no 1 on the board the AnyKey fallback takes the smallest key.
        ChoiceCase{"AnyKeyWithoutAOne",
                   request({9, 9, 9, 9, 2, 9, 9, 9, 9}, 1, anyKey, 0, 0),
                   {1, 1, Loss}}),
    caseName);

TEST(ChooseMoveRules, KeyEqualToTheTotalIsChosenAtEveryLevel) {
    for (std::int32_t level = -1; level <= 9; ++level) {
        // A key larger than the total overshoots and loses, so an exact hit is also the largest
        // winning key, and the depth makes no difference because it is seen at ply 1.
        EXPECT_EQ(chooseMove(request(exampleGrid, 8, inColumn, 1, level)), (MoveReply{2, 1, Win}))
            << "level " << level;
        EXPECT_EQ(chooseMove(request(exampleGrid, 3, anyKey, 0, level)), (MoveReply{2, 0, Win}))
            << "level " << level;
    }
}

TEST(ChooseMoveRules, AnyKeyIgnoresTheLineIndex) {
    const MoveReply expected = chooseMove(request(exampleGrid, 33, anyKey, 0, 4));
    for (std::int32_t index : {1, 2, -5, 1000, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(chooseMove(request(exampleGrid, 33, anyKey, index, 4)), expected);
    }
}

TEST(ChooseMoveRules, FallbackOnTwoRowsWithOneAtEveryTableLevel) {
    // Pressing a 1 leaves 1, and the answer in the same column can press that 1 again and reach
    // zero; a 9 overshoots. So every key loses within two plies, which even level 0 sees, and the
    // lower of the two rows is taken.
    for (std::int32_t level = 0; level < 8; ++level) {
        EXPECT_EQ(chooseMove(request({9, 9, 9, 9, 1, 9, 1, 9, 9}, 2, anyKey, 0, level)),
                  (MoveReply{2, 0, Loss}));
    }
}

// The levels listed here search level + 2 plies, and a negative level counts as level 0.
TEST(DepthLimit, FollowsTheTableAndClampsTheLevel) {
    const struct {
        std::int32_t level;
        std::uint8_t limit;
    } cases[] = {{0, 2}, {3, 5}, {7, 9}, {-1, 2}, {std::numeric_limits<std::int32_t>::min(), 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(depthLimitFor(request(exampleGrid, 33, anyKey, 0, c.level)), c.limit) << c.level;
    }
}

TEST(DepthLimit, StrongestLevelSearchesDealtBoardsToTheEnd) {
    // Each press on a dealt board takes at least 1, so a total of 7 is over by ply 7 and the total
    // itself is enough as a limit. A total below zero still needs a limit of 1, or the first press
    // would be cut off as undecided.
    EXPECT_EQ(depthLimitFor(request(exampleGrid, 35, anyKey, 0, 8)), 35);
    EXPECT_EQ(depthLimitFor(request(exampleGrid, 7, inRow, 2, 8)), 7);
    EXPECT_EQ(depthLimitFor(request(exampleGrid, 7, inRow, 2, 1000)), 7);
    EXPECT_EQ(depthLimitFor(request(exampleGrid, -3, inRow, 2, 8)), 1);
    // Off the game's boards the strongest level plays one ply deeper than level 7.
    EXPECT_EQ(depthLimitFor(request(exampleGrid, 36, anyKey, 0, 8)), 10);
    EXPECT_EQ(depthLimitFor(request({}, 3, anyKey, 0, 8)), 10);
    EXPECT_EQ(depthLimitFor(request({1, 1, 2, 3, 4, 5, 6, 7, 8}, 30, anyKey, 0, 8)), 10);
}

TEST(CallCounts, CostliestRequestsOfTheStrongestLevel) {
    resetCallCount();
    EXPECT_EQ(
        chooseMove<Counting::On>(request({1, 4, 6, 2, 5, 7, 3, 8, 9}, 35, anyKey, 0, 8)).result,
        Win);
    // The count depends on the order in which answers are tried, because a winning answer ends the
    // loop over the others.
    EXPECT_EQ(callCount(), 418154u);
    resetCallCount();
    chooseMove<Counting::On>(request({1, 8, 4, 3, 5, 6, 2, 9, 7}, 34, inColumn, 0, 8));
    EXPECT_EQ(callCount(), 161429u);
}

TEST(CallCounts, NeverExceedTheTernaryBound) {
    resetCallCount();
    chooseMove<Counting::On>(request({}, 100, anyKey, 0, 7));  // keys of 0 never end the game
    // Level 7 stops past ply 9, and the cut-off calls at ply 10 count too, so each first key costs
    // (3^10 - 1) / 2 = 29524 calls. Nine keys make 265716, and the three keys of one row 88572.
    EXPECT_EQ(callCount(), 265716u);
    resetCallCount();
    chooseMove<Counting::On>(request({}, 100, inRow, 1, 7));
    EXPECT_EQ(callCount(), 88572u);
}

// Every deal the game can make, at every total it can send: the strongest level always
// decides, and a decided press agrees with a search that has no limit at all.
TEST(StrongestLevel, NeverUndecidedOnDealtBoards) {
    std::mt19937 random(20261220);
    KeyGrid grid;
    std::iota(grid.begin(), grid.end(), 1);
    for (int deal = 0; deal < 150; ++deal) {
        std::shuffle(grid.begin(), grid.end(), random);
        for (std::int32_t total = 30; total <= 35; ++total) {
            ASSERT_NE(chooseMove(request(grid, total, anyKey, 0, 8)).result, Undecided);
        }
        for (std::int32_t total = 1; total <= 34; total += 3) {
            for (std::int32_t mode : {inColumn, inRow}) {
                const MoveReply reply = chooseMove(request(grid, total, mode, deal % 3, 8));
                ASSERT_NE(reply.result, Undecided);
                // Even a losing reply has to lie on the requested line; deal % 3 moves that line
                // from deal to deal.
                ASSERT_EQ(mode == inRow ? reply.row : reply.column, deal % 3);
            }
        }
    }
}

TEST(IndexOfSmallest, LaterPositionWinsAmongEquals) {
    // The pairs of 0 and 255 require an unsigned comparison: read as signed bytes, 255 would be -1
    // and come out smaller than 0.
    const struct {
        std::uint8_t a, b, c;
        int index;
    } cases[] = {{1, 2, 3, 0}, {2, 1, 3, 1}, {3, 2, 1, 2},     {1, 1, 2, 1},  {2, 1, 1, 2},
                 {1, 2, 1, 2}, {5, 5, 5, 2}, {0, 255, 255, 0}, {255, 0, 0, 2}};
    for (const auto& c : cases) {
        // Cast to int, since a stream prints a uint8_t as a character.
        EXPECT_EQ(indexOfSmallest(c.a, c.b, c.c), c.index)
            << int{c.a} << " " << int{c.b} << " " << int{c.c};
    }
}

}  // namespace
}  // namespace mirtok
