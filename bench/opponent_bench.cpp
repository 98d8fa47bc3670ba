// The costliest requests the game can send, each answered by the game's search and by the
// plain walk it is measured against. Run: build/default/bench/opponent_bench

#include <benchmark/benchmark.h>

#include "bench/plain_walk.h"
#include "opponent/opponent.h"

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

}  // namespace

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
