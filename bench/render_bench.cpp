// A full redraw of the game screen, as the window does it on every change.

#include <benchmark/benchmark.h>

#include "player/local_store.h"
#include "render/renderer.h"
#include "session/headless_game.h"

namespace {

using namespace mirtok;

void drawStage(benchmark::State& state, bool helpOpen) {
    player::MemoryStore store;
    session::HeadlessGame game(7, store);
    game.clickKey(1, 1);
    game.waitForHumanTurn();
    if (helpOpen) {
        game.clickButton(movie::layout::helpButton);
    }
    const double scale = static_cast<double>(state.range(0));
    render::Renderer renderer;
    render::Image image(static_cast<int>(movie::layout::stageWidth * scale),
                        static_cast<int>(movie::layout::stageHeight * scale));
    for (auto _ : state) {
        cairo_t* cr = cairo_create(image.surface());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        renderer.draw(game.root(), cr);
        cairo_destroy(cr);
        cairo_surface_flush(image.surface());
        benchmark::ClobberMemory();
    }
}

void BM_StageRedraw(benchmark::State& state) {
    drawStage(state, false);
}
void BM_StageRedrawHelpOpen(benchmark::State& state) {
    drawStage(state, true);
}

}  // namespace

BENCHMARK(BM_StageRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRedrawHelpOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
