// Redraws of the real window, drawn and shown, on the display and driver the game itself would
// take there (SDL_VIDEODRIVER chooses as it does for the game): the whole window, as on an
// exposure, and what one frame of the answer changes (the ring over the computer's key shown,
// then hidden), as the game's loop draws it.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <iostream>

#include "linux/startup.h"
#include "linux/wayland_outputs.h"
#include "player/local_store.h"
#include "sdl/player_view.h"
#include "sdl/tfm_main.h"
#include "tools/headless_game.h"

namespace {

using namespace mirtok;

void windowRedraw(benchmark::State& state, bool whole) {
    try {
        host::VideoSession video(host::chosenVideoDriver(host::sessionDisplays(), [] {
                                     return host::waylandCompositor();
                                 }).driver);
        const host::WindowSetup setup = host::windowSetupFor(video.driver());
        SDL_Window* window = host::createMainWindow(setup);
        {
            host::PlayerView calc(window, setup);
            player::MemoryStore store;
            session::HeadlessGame game(7, store);
            game.clickKey(1, 1);
            game.waitForHumanTurn();
            game.step(7);  // the ring half grown
            SDL_ShowWindow(window);
            // Until the compositor has configured the window, and its scale is known.
            const Uint32 settled = SDL_GetTicks() + 300;
            while (SDL_GetTicks() < settled) {
                SDL_PumpEvents();
                calc.paint(game.root());
                SDL_Delay(10);
            }
            player::Clip* ring = game.player().layer(movie::layout::hintLayer);
            for (auto _ : state) {
                if (ring && !whole) {
                    ring->setVisible(!ring->visible());
                }
                calc.paint(game.root(), whole);
            }
            int pixels = 0, points = 0;
            SDL_GetWindowSizeInPixels(window, &pixels, nullptr);
            SDL_GetWindowSize(window, &points, nullptr);
            state.SetLabel(video.driver() + ", " + std::to_string(pixels) + " pixels wide, scale " +
                           std::to_string(setup.scale * pixels / points));
        }
        SDL_DestroyWindow(window);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_WindowRedraw(benchmark::State& state) {
    windowRedraw(state, true);
}
void BM_WindowRingFrame(benchmark::State& state) {
    windowRedraw(state, false);
}

}  // namespace

BENCHMARK(BM_WindowRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowRingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
