#include "tools/mirtok-solve/solve_bench.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <numeric>
#include <random>
#include <vector>

#include "opponent/opponent.h"

namespace mirtok::tools {

namespace {

constexpr std::uint32_t benchSeed = 20261220;
constexpr int dealsPerLevel = 40;

// std::mt19937's output is fixed by the standard, so the set is the same everywhere.
double uniform(std::mt19937& random) {
    return random() / 4294967296.0;
}

// The game's own deal: ten draws, the swap partner taken from the whole row each time.
MoveRequest deal(std::mt19937& random, std::int32_t level) {
    KeyGrid grid;
    std::iota(grid.begin(), grid.end(), 1);
    for (int i = 0; i < 9; ++i) {
        const auto j = static_cast<int>(std::floor(uniform(random) * 9));
        std::swap(grid[static_cast<unsigned>(i)], grid[static_cast<unsigned>(j)]);
    }
    const auto total = 30 + static_cast<std::int32_t>(std::floor(uniform(random) * 6));
    return MoveRequest{grid, total, static_cast<std::int32_t>(LineMode::AnyKey), 0, level};
}

std::vector<MoveRequest> requestsForLevel(std::mt19937& random, std::int32_t level) {
    std::vector<MoveRequest> requests;
    for (int d = 0; d < dealsPerLevel; ++d) {
        MoveRequest opening = deal(random, level);
        requests.push_back(opening);
        // Line requests of a game under way: any total the human may have left.
        MoveRequest line = opening;
        line.total = 1 + static_cast<std::int32_t>(random() % 34);
        line.lineIndex = static_cast<std::int32_t>(random() % 3);
        line.lineMode = static_cast<std::int32_t>(random() % 2);
        requests.push_back(line);
    }
    return requests;
}

}  // namespace

void runSolveBench(std::ostream& out) {
    std::mt19937 random(benchSeed);
    std::uint64_t totalCalls = 0;
    std::size_t totalRequests = 0;
    double totalSeconds = 0;
    out << std::fixed;
    for (std::int32_t level = 0; level < levelCount; ++level) {
        const std::vector<MoveRequest> requests = requestsForLevel(random, level);
        // Counted on one pass, timed on another: the game's search counts nothing.
        resetCallCount();
        for (const MoveRequest& r : requests) {
            chooseMove<Counting::On>(r);
        }
        const std::uint64_t calls = callCount();
        const auto start = std::chrono::steady_clock::now();
        for (const MoveRequest& r : requests) {
            chooseMove(r);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        out << "level " << level << ": requests " << requests.size() << ", calls " << calls
            << ", time " << std::setprecision(3) << elapsed.count() * 1e3 << " ms\n";
        totalCalls += calls;
        totalRequests += requests.size();
        totalSeconds += elapsed.count();
    }
    const double perSecond = totalSeconds > 0 ? static_cast<double>(totalCalls) / totalSeconds : 0;
    out << "bench: requests " << totalRequests << ", calls " << totalCalls << ", time "
        << std::setprecision(3) << totalSeconds * 1e3 << " ms, " << std::setprecision(0)
        << perSecond << " calls/s, " << std::setprecision(2)
        << (totalCalls ? totalSeconds * 1e9 / static_cast<double>(totalCalls) : 0.0)
        << " ns/call\n";
}

}  // namespace mirtok::tools
