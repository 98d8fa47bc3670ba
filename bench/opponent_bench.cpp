// The costliest requests the game can send, each answered by the game's search and by the
// plain walk it is measured against. Run: build/default/bench/opponent_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "opponent/opponent.h"
#include "tests/support/plain_walk.h"

namespace {

using namespace mirtok;

// The worst opening when the search runs to the end: 418154 calls at level 9 (sent as 8).
constexpr MoveRequest worstOpening{{1, 4, 6, 2, 5, 7, 3, 8, 9}, 35, -1, 0, 8};
// The worst request of a game under way: 161429 calls.
constexpr MoveRequest worstLine{{1, 8, 4, 3, 5, 6, 2, 9, 7}, 34, 0, 0, 8};

MoveRequest atLevel(MoveRequest request, std::int32_t level) {
    request.level = level;
    return request;
}

// The calls are counted once, outside the timing, by the counting instance of the walk.
void report(benchmark::State& state, const MoveRequest& request) {
    resetCallCount();
    chooseMove<Counting::On>(request);
    const auto calls = static_cast<double>(callCount());
    state.counters["calls"] = calls;
    state.counters["ns_per_call"] =
        benchmark::Counter(calls * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void game(benchmark::State& state, const MoveRequest& request) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(chooseMove(request));
    }
    report(state, request);
}

void plainWalk(benchmark::State& state, const MoveRequest& request) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain::chooseMove(request));
    }
    report(state, request);
}

void counting(benchmark::State& state, const MoveRequest& request) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(chooseMove<Counting::On>(request));
    }
    report(state, request);
}

// Requests of the levels 6 to 8 on dealt boards, half openings and half line requests: the
// search's share of bench/batch_race.sh.
const std::vector<MoveRequest>& dealtRequests() {
    static const std::vector<MoveRequest> requests = [] {
        std::mt19937 random(1);
        std::vector<MoveRequest> made;
        for (std::int32_t n = 0; n < 600; ++n) {
            KeyGrid grid;
            std::iota(grid.begin(), grid.end(), 1);
            std::shuffle(grid.begin(), grid.end(), random);
            const std::int32_t level = 5 + n % 3;
            made.push_back(
                n % 2 == 0
                    ? MoveRequest{grid, 30 + static_cast<std::int32_t>(random() % 6), -1, 0, level}
                    : MoveRequest{grid, 1 + static_cast<std::int32_t>(random() % 34),
                                  static_cast<std::int32_t>(random() % 2),
                                  static_cast<std::int32_t>(random() % 3), level});
        }
        return made;
    }();
    return requests;
}

template <MoveReply (*choose)(const MoveRequest&)>
void dealt(benchmark::State& state) {
    for (auto _ : state) {
        for (const MoveRequest& r : dealtRequests()) {
            benchmark::DoNotOptimize(choose(r));
        }
    }
    state.counters["requests"] = static_cast<double>(dealtRequests().size());
}

MoveReply gameChoice(const MoveRequest& r) {
    return chooseMove(r);
}

}  // namespace

BENCHMARK_TEMPLATE(dealt, gameChoice)->Name("game/DealtLevels6To8")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(dealt, plain::chooseMove)
    ->Name("plainWalk/DealtLevels6To8")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(game, WorstOpeningLevel9, worstOpening)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plainWalk, WorstOpeningLevel9, worstOpening)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(counting, WorstOpeningLevel9, worstOpening)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(game, WorstOpeningLevel8, atLevel(worstOpening, 7))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plainWalk, WorstOpeningLevel8, atLevel(worstOpening, 7))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(game, WorstLineLevel9, worstLine)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(plainWalk, WorstLineLevel9, worstLine)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
