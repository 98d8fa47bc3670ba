// The costliest requests the game can send. Run: build/default/bench/opponent_bench

#include <benchmark/benchmark.h>

#include "opponent/opponent.h"

namespace {

using namespace mirtok;

void runRequest(benchmark::State& state, const MoveRequest& request) {
    std::uint64_t calls = 0;
    for (auto _ : state) {
        resetCallCount();
        benchmark::DoNotOptimize(chooseMove(request));
        calls = callCount();
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(calls) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 418154 calls: the worst opening position when the search runs to the end.
void BM_WorstOpeningLevel8(benchmark::State& state) {
    runRequest(state, {{1, 4, 6, 2, 5, 7, 3, 8, 9}, 35, -1, 0, 8});
}
void BM_WorstOpeningLevel7(benchmark::State& state) {
    runRequest(state, {{1, 4, 6, 2, 5, 7, 3, 8, 9}, 35, -1, 0, 7});
}
// 161429 calls: the worst request of a game under way.
void BM_WorstLineLevel8(benchmark::State& state) {
    runRequest(state, {{1, 8, 4, 3, 5, 6, 2, 9, 7}, 34, 0, 0, 8});
}

}  // namespace

BENCHMARK(BM_WorstOpeningLevel8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstOpeningLevel7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstLineLevel8)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
