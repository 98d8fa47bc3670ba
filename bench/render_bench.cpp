// A full redraw of the game screen, as the window did it on every change, and the redraw of
// what one of the answer's frames changes (the ring over the computer's key), as it does now.

#include <benchmark/benchmark.h>

#include "player/local_store.h"
#include "render/renderer.h"
#include "tools/headless_game.h"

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

// The ring shown, then hidden: each redraw covers what one frame of the answer changes.
void BM_StageRingFrame(benchmark::State& state) {
    player::MemoryStore store;
    session::HeadlessGame game(7, store);
    game.clickKey(1, 1);
    game.waitForHumanTurn();
    game.step(7);  // the ring half grown
    player::Clip* ring = game.player().layer(movie::layout::hintLayer);
    if (!ring) {
        state.SkipWithError("no ring after the answer");
        return;
    }
    const double scale = static_cast<double>(state.range(0));
    render::Renderer renderer;
    render::Image image(static_cast<int>(movie::layout::stageWidth * scale),
                        static_cast<int>(movie::layout::stageHeight * scale));
    renderer.update(game.root(), image, scale, true);
    double redrawn = 0;
    for (auto _ : state) {
        ring->setVisible(!ring->visible());
        for (const render::PixelRect& r : renderer.update(game.root(), image, scale, false)) {
            redrawn += static_cast<double>(r.area());
        }
        benchmark::ClobberMemory();
    }
    state.counters["redrawn_share"] =
        redrawn / static_cast<double>(state.iterations()) / (image.width() * image.height());
}

void BM_StageRedraw(benchmark::State& state) {
    drawStage(state, false);
}
void BM_StageRedrawHelpOpen(benchmark::State& state) {
    drawStage(state, true);
}

}  // namespace

BENCHMARK(BM_StageRedraw)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRingFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRedrawHelpOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
