// mirtok-calculator: the game's window. Start-up steps in order: the desktop's video, the
// main form with the player and the movie, then its loop until the window closes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "linux/startup.h"
#include "linux/wayland_outputs.h"
#include "linux/xdg_url_opener.h"
#include "player/local_store.h"
#include "sdl/audio/deferred_output.h"
#include "sdl/audio/sdl_sound_sink.h"
#include "sdl/command_line.h"
#include "sdl/tfm_main.h"

namespace {

using namespace mirtok;

std::unique_ptr<player::LocalStore> openSettingsStore() {
    if (const auto directory = player::defaultStoreDirectory()) {
        return std::make_unique<player::FileStore>(
            *directory, player::formerStoreDirectory().value_or(std::filesystem::path()));
    }
    return std::make_unique<player::MemoryStore>();  // nowhere to keep them: this run only
}

int runGame(const char* driver) {
    // Declared in start-up order, so that each goes before what it stands on: the video last.
    host::VideoSession video(driver);
    const std::unique_ptr<player::LocalStore> store = openSettingsStore();
    {
        host::audio::DeferredSoundOutput sound;
        host::XdgUrlOpener urls;
        host::TfmMain fmMain({sound, urls, *store, [&sound] { sound.open(); }},
                             host::windowSetupFor(video.driver()));
        fmMain.run();
    }
    if (host::audio::deviceThreadLeftBehind()) {
        // SDL's teardown would unload the sound driver's libraries under the thread still
        // inside them, which then crashes. Every setting is on disk already: end here.
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (host::answeredInfoRequest(argc, argv, "$XDG_CONFIG_HOME/mirtok-calculator/")) {
        return 0;
    }
    const host::SessionDisplays displays = host::sessionDisplays();
    const char* driver = nullptr;
    try {
        const host::DriverChoice choice =
            host::chosenVideoDriver(displays, [] { return host::waylandCompositor(); });
        if (choice.note) {
            std::cerr << "mirtok-calculator: " << choice.note << "\n";
        }
        driver = choice.driver;
    } catch (const host::StartupError& e) {
        std::cerr << "mirtok-calculator: " << e.what() << "\n";
        return 1;
    }
    for (;;) {
        try {
            return runGame(driver);
        } catch (const host::StartupError& e) {
            const char* standIn = host::standInDriver(displays, driver);
            std::cerr << "mirtok-calculator: " << e.what()
                      << (standIn ? "; starting on X11 instead" : "") << "\n";
            if (!standIn) {
                return 1;
            }
            driver = standIn;
        } catch (const std::exception& e) {
            std::cerr << "mirtok-calculator: cannot start: " << e.what() << "\n";
            return 1;
        }
    }
}
