/*
 * Searches the key game to a limited depth by plain recursion and picks a press from the results.
 * chooseMove stores the board and limit in file-level variables, scores each key the request
 * permits through evaluatePress, and falls back on a small key when none wins or stays undecided.
 * evaluate tries replies along rows and columns alternately. Because board and limit are shared,
 * only one search may run at a time.
 */
#include "tests/support/plain_walk.h"

#include "opponent/opponent.h"

namespace mirtok::plain {

namespace {

KeyGrid grid{};
std::uint8_t depthLimit = 0;
std::uint8_t depthCounter = 0;

std::uint8_t at(int row, int column) {
    return grid[static_cast<unsigned>(row * 3 + column)];
}

// The game's own choices where the rules leave the key open: the smallest key of the
// board, from the lowest row that holds it.
MoveReply smallestKey(SearchResult result) {
    MoveReply best{0, 0, result};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (at(r, c) < at(best.row, best.column) ||
                (at(r, c) == at(best.row, best.column) && r > best.row)) {
                best.row = r;
                best.column = c;
            }
        }
    }
    return best;
}

}  // namespace

namespace {

// depthCounter as the rules keep it, the ply of the press under evaluation, handed from
// call to call rather than kept in memory: the plainest recursion, and the faster one.
SearchResult evaluate(std::int32_t total, int row, int column, bool replyInRow, std::uint8_t ply) {
    // The depth is checked before the total, so a press past the limit is Undecided even if it
    // would reach exactly zero.
    if (ply > depthLimit) {
        return SearchResult::Undecided;
    }
    // Taken in 64 bits so that a total near the lowest 32-bit value cannot overflow. Past the two
    // checks below it is positive and at most total, so it fits 32 bits again.
    const std::int64_t remaining = std::int64_t{total} - at(row, column);
    if (remaining < 0) {
        return SearchResult::Loss;
    }
    if (remaining == 0) {
        return SearchResult::Win;
    }
    bool undecided = false;
    // Results belong to the side that presses. With total 4 and key 3, 1 remains: a reply key of 1
    // wins, so this press is a Loss, while replies of 2, 3 and 4 all go below zero and make it a
    // Win.
    for (int i = 0; i < 3; ++i) {
        const auto next = static_cast<std::int32_t>(remaining);
        const auto nextPly = static_cast<std::uint8_t>(ply + 1);
        const SearchResult answer = replyInRow ? evaluate(next, row, i, false, nextPly)
                                               : evaluate(next, i, column, true, nextPly);
        if (answer == SearchResult::Win) {
            return SearchResult::Loss;
        }
        if (answer == SearchResult::Undecided) {
            undecided = true;
        }
    }
    return undecided ? SearchResult::Undecided : SearchResult::Win;
}

}  // namespace

SearchResult evaluatePress(std::int32_t total, int row, int column, bool replyInRow) {
    return evaluate(total, row, column, replyInRow, static_cast<std::uint8_t>(depthCounter + 1));
}

void prepareSearch(const KeyGrid& newGrid, std::uint8_t limit) {
    grid = newGrid;
    depthLimit = limit;
    depthCounter = 0;
}

MoveReply chooseMove(const MoveRequest& request) {
    prepareSearch(request.grid, depthLimitFor(request));
    const std::int32_t effectiveMode = request.lineMode >= 0 ? request.lineMode : 1;
    // Replies run across the presser's line: a press from a row (1), or from the whole board (-1,
    // taken as 1), is answered in its column, one from a column (0) in its row.
    const bool replyInRow = (1 - std::int64_t{effectiveMode}) != 0;

    bool haveWin = false, haveUndecided = false;
    int winRow = 0, winColumn = 0, undecidedRow = 0, undecidedColumn = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const bool candidate = request.lineMode == -1 ||
                                   (request.lineMode == 1 && r == request.lineIndex) ||
                                   (request.lineMode == 0 && c == request.lineIndex);
            if (!candidate) {
                continue;
            }
            const SearchResult result = evaluatePress(request.total, r, c, replyInRow);
            // Of several winning keys the largest is kept, of undecided ones the smallest; a tie
            // stays with the first in reading order.
            if (result == SearchResult::Win && (!haveWin || at(r, c) > at(winRow, winColumn))) {
                haveWin = true;
                winRow = r;
                winColumn = c;
            }
            if (result == SearchResult::Undecided &&
                (!haveUndecided || at(r, c) < at(undecidedRow, undecidedColumn))) {
                haveUndecided = true;
                undecidedRow = r;
                undecidedColumn = c;
            }
        }
    }
    if (haveWin) {
        return {winRow, winColumn, SearchResult::Win};
    }
    if (haveUndecided) {
        return {undecidedRow, undecidedColumn, SearchResult::Undecided};
    }
    if (request.lineMode == -1) {
        bool found = false;
        MoveReply reply{0, 0, SearchResult::Loss};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // The break leaves only the inner loop, so a lower row's 1 replaces a higher
                // one's: with 1s at (0, 2) and (2, 0) the reply is (2, 0).
                if (at(r, c) == 1) {
                    reply = {r, c, SearchResult::Loss};
                    found = true;
                    break;
                }
            }
        }
        return found ? reply : smallestKey(SearchResult::Loss);
    }
    const int line = request.lineIndex;
    if (line < 0 || line > 2) {
        return smallestKey(SearchResult::Loss);
    }
    if (request.lineMode == 1) {
        return {line, indexOfSmallest(at(line, 0), at(line, 1), at(line, 2)), SearchResult::Loss};
    }
    return {indexOfSmallest(at(0, line), at(1, line), at(2, line)), line, SearchResult::Loss};
}

}  // namespace mirtok::plain
