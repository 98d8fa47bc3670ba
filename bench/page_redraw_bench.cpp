// The web page's forced redraw, natively: the renderer and the canvas's byte order, as the
// page's mirtok_draw(1) does it in wasm, so that bench/web_figures.sh sets the two side by side.

#include <benchmark/benchmark.h>

#include "player/local_store.h"
#include "web/browser_game.h"

namespace {

using namespace mirtok;

void BM_PageRedraw(benchmark::State& state) {
    player::ManualClock clock;
    player::SilentSink sound;
    player::MemoryStore store;
    player::RecordingUrlOpener urls;
    web::BrowserGame game(web::PageServices{clock, sound, store, urls, [](std::string_view) {}}, 1,
                          static_cast<double>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.draw(true));
    }
}

}  // namespace

BENCHMARK(BM_PageRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
