// A full redraw of the real window, drawn and shown, on the display and driver the game
// itself would take there (SDL_VIDEODRIVER chooses as it does for the game).

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <iostream>

#include "host/app/player_view.h"
#include "host/app/startup.h"
#include "host/app/tfm_main.h"
#include "host/app/wayland_outputs.h"
#include "player/local_store.h"
#include "session/headless_game.h"

namespace {

using namespace mirtok;

void BM_WindowRedraw(benchmark::State& state) {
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
            SDL_ShowWindow(window);
            // Until the compositor has configured the window, and its scale is known.
            const Uint32 settled = SDL_GetTicks() + 300;
            while (SDL_GetTicks() < settled) {
                SDL_PumpEvents();
                calc.paint(game.root());
                SDL_Delay(10);
            }
            for (auto _ : state) {
                calc.paint(game.root());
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

}  // namespace

BENCHMARK(BM_WindowRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
