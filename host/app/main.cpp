// mirtok-calculator: the game's window. Start-up steps in order: the desktop's video, the
// main form with the player and the movie, then its loop until the window closes.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "host/app/startup.h"
#include "host/app/tfm_main.h"
#include "host/audio/deferred_output.h"
#include "host/url/xdg_url_opener.h"
#include "mirtok_version.h"
#include "player/local_store.h"

namespace {

using namespace mirtok;

constexpr std::string_view usage =
    "usage: mirtok-calculator [--help | --version]\n"
    "\n"
    "MIRTOK Calculator: nine keys, an indicator, and the computer to beat. Each press lowers\n"
    "the indicator by its key; after the first press every press lies in the column, then the\n"
    "row, of the press before it. Reach exactly zero to win; go below zero and you lose.\n"
    "\n"
    "The level and the sound setting are kept in $XDG_DATA_HOME/mirtok-calculator/.\n";

// Prints the answer and returns true when the arguments ask for help or the version; any
// other argument is ignored, as the game takes none.
bool answeredInfoRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return true;
        }
        if (a == "--version") {
            std::cout << "mirtok-calculator " MIRTOK_VERSION "\n";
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
    host::VideoSession video;
    const std::unique_ptr<player::LocalStore> store = openSettingsStore();
    host::audio::DeferredSoundOutput sound;
    host::XdgUrlOpener urls;
    host::TfmMain fmMain({sound, urls, *store, [&sound] { sound.open(); }},
                         host::windowSetupFor(video.driver()));
    fmMain.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (answeredInfoRequest(argc, argv)) {
        return 0;
    }
    try {
        return runGame();
    } catch (const host::StartupError& e) {
        std::cerr << "mirtok-calculator: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "mirtok-calculator: cannot start: " << e.what() << "\n";
    }
    return 1;
}
