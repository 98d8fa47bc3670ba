// The game's search held to the plain walk on many requests: the same replies, the same
// value for every press, and the counting instance the calls a plain walk would make.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "opponent/opponent.h"
#include "tests/support/plain_walk.h"

// Sanitized builds run the same checks on fewer requests.
#ifndef MIRTOK_AGREEMENT_SHARE
#define MIRTOK_AGREEMENT_SHARE 1
#endif

namespace mirtok {
namespace {

constexpr int share = MIRTOK_AGREEMENT_SHARE;
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// The plain walk once more, counting its calls: what the counting instance must report.
struct CountedPlainWalk {
    KeyGrid grid;
    std::uint8_t limit;
    std::uint64_t calls = 0;

    SearchResult evaluate(std::int32_t total, int row, int column, bool replyInRow,
                          std::uint8_t ply) {
        ++calls;
        if (ply > limit) {
            return SearchResult::Undecided;
        }
        const std::int64_t remaining =
            std::int64_t{total} - grid[static_cast<unsigned>(row * 3 + column)];
        if (remaining <= 0) {
            return remaining == 0 ? SearchResult::Win : SearchResult::Loss;
        }
        bool undecided = false;
        for (int i = 0; i < 3; ++i) {
            const auto next = static_cast<std::int32_t>(remaining);
            const auto nextPly = static_cast<std::uint8_t>(ply + 1);
            const SearchResult answer = replyInRow ? evaluate(next, row, i, false, nextPly)
                                                   : evaluate(next, i, column, true, nextPly);
            if (answer == SearchResult::Win) {
                return SearchResult::Loss;
            }
            undecided = undecided || answer == SearchResult::Undecided;
        }
        return undecided ? SearchResult::Undecided : SearchResult::Win;
    }
};

std::uint64_t plainCallsFor(const MoveRequest& request) {
    CountedPlainWalk walk{request.grid, depthLimitFor(request)};
    // Only AnyKey, InColumn and InRow requests have candidates; of those, InColumn alone is
    // answered in a row.
    const bool replyInRow = request.lineMode == 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const bool candidate = request.lineMode == -1 ||
                                   (request.lineMode == 1 && r == request.lineIndex) ||
                                   (request.lineMode == 0 && c == request.lineIndex);
            if (candidate) {
                walk.evaluate(request.total, r, c, replyInRow, 1);
            }
        }
    }
    return walk.calls;
}

std::string describe(const MoveRequest& r) {
    return ::testing::PrintToString(r.grid) + " total " + std::to_string(r.total) + " mode " +
           std::to_string(r.lineMode) + " index " + std::to_string(r.lineIndex) + " level " +
           std::to_string(r.level);
}

// Replies of both walks on every request, and calls on every `countEvery`-th.
void expectAgreement(const std::vector<MoveRequest>& requests, std::size_t countEvery) {
    for (std::size_t n = 0; n < requests.size(); ++n) {
        const MoveRequest& r = requests[n];
        const MoveReply expected = plain::chooseMove(r);
        ASSERT_EQ(chooseMove(r), expected) << describe(r);
        if (n % countEvery == 0) {
            resetCallCount();
            ASSERT_EQ(chooseMove<Counting::On>(r), expected) << describe(r);
            ASSERT_EQ(callCount(), plainCallsFor(r)) << describe(r);
        }
    }
}

KeyGrid dealtBoard(std::mt19937& random) {
    KeyGrid grid;
    std::iota(grid.begin(), grid.end(), 1);
    std::shuffle(grid.begin(), grid.end(), random);
    return grid;
}

// Every request the game can send at one level: openings and lines in both directions.
class AgreementOnDealtBoards : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(AgreementOnDealtBoards, SameRepliesAndCalls) {
    const std::int32_t level = GetParam();
    std::mt19937 random(static_cast<std::uint32_t>(9000 + level));
    // The strongest level searches to the end and costs the most per request.
    const int boards = (level == 8 ? 3000 : 6000) / share;
    std::vector<MoveRequest> requests;
    for (int b = 0; b < boards; ++b) {
        const KeyGrid grid = dealtBoard(random);
        requests.push_back({grid, 30 + static_cast<std::int32_t>(random() % 6), -1, 0, level});
        for (std::int32_t mode : {0, 1}) {
            for (std::int32_t index = 0; index < 3; ++index) {
                const auto total = 1 + static_cast<std::int32_t>(random() % 34);
                requests.push_back({grid, total, mode, index, level});
            }
        }
    }
    expectAgreement(requests, 4);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AgreementOnDealtBoards, ::testing::Range(0, 9));

// Boards and requests the game never sends: keys of 0 and repeated keys, extreme totals,
// unknown line modes, lines off the board, levels out of range.
TEST(AgreementOnOddRequests, SameRepliesAndCalls) {
    std::mt19937 random(77);
    constexpr std::array<std::uint8_t, 8> keyValues{0, 1, 1, 2, 3, 5, 9, 255};
    constexpr std::array<std::int32_t, 12> totals{0,  1,   2,  3,   7,        12,
                                                  35, 255, -1, -35, int32Max, int32Min};
    constexpr std::array<std::int32_t, 6> modes{-1, 0, 1, 2, -2, int32Min};
    constexpr std::array<std::int32_t, 6> indexes{0, 1, 2, 3, -1, int32Max};
    constexpr std::array<std::int32_t, 6> levels{-1, 0, 3, 6, 7, 8};
    std::vector<MoveRequest> requests;
    for (int n = 0; n < 24000 / share; ++n) {
        KeyGrid grid;
        for (auto& key : grid) {
            key = keyValues[random() % keyValues.size()];
        }
        // A free total now and then, to reach past the fixed ones.
        const std::int32_t total = n % 4 == 0 ? static_cast<std::int32_t>(random() % 60)
                                              : totals[random() % totals.size()];
        requests.push_back({grid, total, modes[random() % modes.size()],
                            indexes[random() % indexes.size()], levels[random() % levels.size()]});
    }
    expectAgreement(requests, 2);
}

// evaluatePress on its own, every key and both directions, at limits on both sides of the
// deepest the levels use, including the 8-bit counter's last values.
TEST(AgreementOfEveryPress, SameValueAndCalls) {
    std::mt19937 random(5);
    constexpr std::array<std::uint8_t, 19> limits{0,  1,  2,  3,  4,  5,   6,   7,   8,  9,
                                                  10, 11, 12, 13, 35, 100, 200, 254, 255};
    for (int n = 0; n < 400 / share; ++n) {
        KeyGrid grid = dealtBoard(random);
        if (n % 2 == 1) {
            for (auto& key : grid) {
                key = static_cast<std::uint8_t>(key % 4);  // zeros and repeats
            }
        }
        const std::uint8_t limit = limits[static_cast<std::size_t>(n) % limits.size()];
        // Keys of 0 end nothing, so only the limit bounds the walk: keep those trees small.
        const bool bounded = *std::min_element(grid.begin(), grid.end()) > 0 || limit <= 9;
        const std::int32_t total = bounded ? static_cast<std::int32_t>(random() % 40) - 3 : 0;
        for (int key = 0; key < 9; ++key) {
            for (bool replyInRow : {false, true}) {
                plain::prepareSearch(grid, limit);
                prepareSearch(grid, limit);
                const SearchResult expected =
                    plain::evaluatePress(total, key / 3, key % 3, replyInRow);
                ASSERT_EQ(evaluatePress(total, key / 3, key % 3, replyInRow), expected);
                CountedPlainWalk walk{grid, limit};
                walk.evaluate(total, key / 3, key % 3, replyInRow, 1);
                resetCallCount();
                ASSERT_EQ(evaluatePress<Counting::On>(total, key / 3, key % 3, replyInRow),
                          expected);
                ASSERT_EQ(callCount(), walk.calls)
                    << ::testing::PrintToString(grid) << " total " << total << " key " << key
                    << " replyInRow " << replyInRow << " limit " << int{limit};
            }
        }
    }
}

}  // namespace
}  // namespace mirtok
