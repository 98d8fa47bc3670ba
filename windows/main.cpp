// mirtok-calculator.exe: the game's window on Windows. Start-up steps in order: the video,
// the settings store, the main form with the player and the movie, then its loop until the
// window closes. SDL2main's WinMain calls main with the arguments in UTF-8.

#include <SDL.h>
#include <SDL_main.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "host/app/tfm_main.h"
#include "host/audio/deferred_output.h"
#include "host/audio/sdl_sound_sink.h"
#include "mirtok_rules.h"
#include "mirtok_version.h"
#include "player/local_store.h"
#include "windows/console.h"
#include "windows/display_scale.h"
#include "windows/shell_url_opener.h"
#include "windows/startup.h"

namespace {

using namespace mirtok;

// The program writes through stdio only: iostreams would bring the C++ library's locales
// along, some 0.4 MB of the .exe.

constexpr std::string_view usage =
    "usage: mirtok-calculator [--help | --version]\n"
    "\n"
    "MIRTOK Calculator: nine keys, an indicator, and the computer to beat.\n"
    "\n" MIRTOK_RULES
    "\n"
    "\n"
    "The level and the sound setting are kept in %APPDATA%\\mirtok-calculator\\.\n";

// Prints the answer and returns true when the arguments ask for help or the version; any
// other argument is ignored, as the game takes none.
bool answeredInfoRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h" || a == "/?") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            std::fflush(stdout);
            return true;
        }
        if (a == "--version") {
            std::fputs("mirtok-calculator " MIRTOK_VERSION "\n", stdout);
            std::fflush(stdout);
            return true;
        }
    }
    return false;
}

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
    if (answeredInfoRequest(argc, argv)) {
        return 0;
    }
    try {
        return runGame();
    } catch (const std::exception& e) {
        windows::reportStartError(e.what(), console);
        return 1;
    }
}
