// mirtok-calculator.exe: the game's window on Windows. Start-up steps in order: the video,
// the settings store, the main form with the player and the movie, then its loop until the
// window closes. SDL2main's WinMain calls main with the arguments in UTF-8.

#include <SDL.h>
#include <SDL_main.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "player/local_store.h"
#include "sdl/audio/deferred_output.h"
#include "sdl/audio/sdl_sound_sink.h"
#include "sdl/command_line.h"
#include "sdl/tfm_main.h"
#include "windows/console.h"
#include "windows/display_scale.h"
#include "windows/shell_url_opener.h"
#include "windows/startup.h"

namespace {

using namespace mirtok;

std::unique_ptr<player::LocalStore> openSettingsStore() {
    if (const auto directory = player::defaultStoreDirectory()) {
        return std::make_unique<player::FileStore>(*directory);
    }
    return std::make_unique<player::MemoryStore>();  // nowhere to keep them: this run only
}

int runGame() {
    // Declared in start-up order, so that each goes before what it stands on: the video last.
    windows::VideoSession video;
    const std::unique_ptr<player::LocalStore> store = openSettingsStore();
    {
        host::audio::DeferredSoundOutput sound;
        windows::ShellUrlOpener urls;
        host::FormServices services{sound, urls, *store, [&sound] { sound.open(); }};
        services.displayScale = windows::displayScale;
        host::TfmMain fmMain(std::move(services),
                             {host::DrawingPath::WindowSurface, windows::displayScale(0)});
        fmMain.run();
    }
    if (host::audio::deviceThreadLeftBehind()) {
        // SDL's teardown would unload the sound driver under the thread still inside it.
        // Every setting is on disk already: end here.
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool console = windows::attachParentConsole();
    if (host::answeredInfoRequest(argc, argv, "%APPDATA%\\mirtok-calculator\\", "/?")) {
        return 0;
    }
    try {
        return runGame();
    } catch (const std::exception& e) {
        windows::reportStartError(e.what(), console);
        return 1;
    }
}
