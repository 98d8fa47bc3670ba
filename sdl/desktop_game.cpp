#include "sdl/desktop_game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "player/local_store.h"
#include "sdl/audio/deferred_output.h"
#include "sdl/audio/sdl_sound_sink.h"

namespace mirtok::host {

namespace {

std::unique_ptr<player::LocalStore> openSettingsStore() {
    if (const auto directory = player::defaultStoreDirectory()) {
        return std::make_unique<player::FileStore>(
            *directory, player::formerStoreDirectory().value_or(std::filesystem::path()));
    }
    return std::make_unique<player::MemoryStore>();  // nowhere to keep them: this run only
}

}  // namespace

int runDesktopGame(const DesktopPlatform& platform) {
    const std::unique_ptr<player::LocalStore> store = openSettingsStore();
    {
        audio::DeferredSoundOutput sound;
        FormServices services{sound, platform.urls, *store, [&sound] { sound.open(); }};
        services.displayScale = platform.displayScale;
        if (platform.runForm) {
            platform.runForm(services);
        } else {
            TfmMain fmMain(std::move(services), platform.window);
            fmMain.run();
        }
    }
    if (audio::deviceThreadLeftBehind()) {
        // SDL's teardown would unload the sound driver's libraries under the thread still
        // inside them, which then crashes. Every setting is on disk already: end here.
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace mirtok::host
