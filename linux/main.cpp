// mirtok-calculator: the game's window. Start-up steps in order: the desktop's video, the
// main form with the player and the movie, then its loop until the window closes.

#include <exception>
#include <iostream>
#include <optional>

#include <SDL.h>

#include "linux/startup.h"
#include "linux/wayland/wayland_form.h"
#include "linux/wayland_outputs.h"
#include "linux/xdg_url_opener.h"
#include "sdl/command_line.h"
#include "sdl/desktop_game.h"

namespace {

using namespace mirtok;

int runGame(const char* driver, bool ownWaylandWindow) {
    // Before the game, which stands on it, and gone after. The game's own Wayland window
    // needs none of SDL's video; its sound is SDL's still.
    std::optional<host::VideoSession> video;
    if (!ownWaylandWindow) {
        video.emplace(driver);
    }
    host::XdgUrlOpener urls;
    host::DesktopPlatform platform{
        urls, video ? host::windowSetupFor(video->driver()) : host::WindowSetup{}};
    if (ownWaylandWindow) {
        platform.runForm = [](const host::FormServices& services) { wayland::runGame(services); };
    }
    const int status = host::runDesktopGame(platform);
    if (ownWaylandWindow) {
        SDL_Quit();  // the sound's
    }
    return status;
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
            return runGame(driver, wayland::ownWindowFor(driver, displays.playerChoseWayland));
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
