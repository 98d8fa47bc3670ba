// mirtok-calculator: the game's window. Start-up steps in order: the desktop's video, the
// main form with the player and the movie, then its loop until the window closes.

#include <exception>
#include <iostream>

#include "linux/startup.h"
#include "linux/wayland_outputs.h"
#include "linux/xdg_url_opener.h"
#include "sdl/command_line.h"
#include "sdl/desktop_game.h"

namespace {

using namespace mirtok;

int runGame(const char* driver) {
    host::VideoSession video(driver);  // before the game, which stands on it, and gone after
    host::XdgUrlOpener urls;
    return host::runDesktopGame({urls, host::windowSetupFor(video.driver())});
}

}  // namespace

int main(int argc, char** argv) {
    const host::CommandLine line = host::readCommandLine(argc, argv);
    if (line.request != host::CommandLine::Request::Play) {
        return host::answerCommandLine(line, "$XDG_CONFIG_HOME/mirtok-calculator/");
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
