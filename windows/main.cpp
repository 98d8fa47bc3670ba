// mirtok-calculator.exe: the game's window on Windows. Start-up steps in order: the video,
// the settings store, the main form with the player and the movie, then its loop until the
// window closes. SDL2main's WinMain calls main with the arguments in UTF-8.

#include <SDL.h>
#include <SDL_main.h>

#include <exception>
#include <string>

#include "sdl/command_line.h"
#include "sdl/desktop_game.h"
#include "windows/console.h"
#include "windows/display_scale.h"
#include "windows/shell_url_opener.h"
#include "windows/startup.h"

namespace {

using namespace mirtok;

int runGame() {
    windows::VideoSession video;  // before the game, which stands on it, and gone after
    windows::ShellUrlOpener urls;
    return host::runDesktopGame({urls,
                                 {host::DrawingPath::WindowSurface, windows::displayScale(0)},
                                 windows::displayScale});
}

}  // namespace

int main(int argc, char** argv) {
    // The console the game was started from is only written to for these answers and for a
    // start that fails: a game that runs leaves it alone.
    const host::CommandLine line = host::readCommandLine(argc, argv, "/?");
    if (line.request != host::CommandLine::Request::Play) {
        const windows::ParentConsole console;
        if (line.request == host::CommandLine::Request::Unknown && !console.reachesStderr()) {
            // Started from Explorer (a file dropped on the program): no console to tell.
            const std::string message = "unknown argument '" + std::string(line.unknown) + "'";
            windows::reportStartError(message.c_str(), false);
        }
        return host::answerCommandLine(line, "%APPDATA%\\mirtok-calculator\\");
    }
    try {
        return runGame();
    } catch (const std::exception& e) {
        const windows::ParentConsole console;
        windows::reportStartError(e.what(), console.reachesStderr());
        return 1;
    }
}
