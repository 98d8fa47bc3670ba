/*
 * Runs the game in its own Wayland window, from building the session to the close. The window
 * turns compositor events into calls on two lambdas, one feeding input to the session and one
 * raising the close flag. The loop then sleeps in the window's wait, runs the session's due
 * frames, and paints only when the window can take a picture. Signals join the same loop through a
 * pipe, so a quit request ends it the way the close box does.
 */
#include "linux/wayland/wayland_form.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "linux/wayland/wayland_window.h"
#include "mirtok_version.h"
#include "player/clock.h"
#include "player/random.h"
#include "sdl/stage_painter.h"
#include "sdl/startup_error.h"
#include "session/game_session.h"

namespace mirtok::wayland {

namespace {

// A quit request by signal, as SDL takes one on the other desktops: a byte down a pipe that
// the loop waits on beside the compositor's connection.
class QuitSignals {
  public:
    // If the pipe cannot be made, no handler is installed: the signals keep their former action
    // and fd() stays -1, which the window's wait leaves out of its poll.
    QuitSignals() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        // Set before the handlers go in, so that a signal arriving at once finds the pipe.
        writeEnd_ = fds_[1];
        struct sigaction action = {};
        // Only write is called here, as it may be used in a signal handler. The pipe does not
        // block: when it is full the byte is lost, but those already in it wake the loop just as
        // well.
        action.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto written = write(writeEnd_, &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        for (int signal : {SIGTERM, SIGINT}) {
            sigaction(signal, &action, &before_[signal == SIGTERM ? 0 : 1]);
        }
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
    ~QuitSignals() {
        if (fds_[0] < 0) {
            return;
        }
        // The former handlers return before the pipe closes, so no late signal writes to a closed
        // descriptor.
        sigaction(SIGTERM, &before_[0], nullptr);
        sigaction(SIGINT, &before_[1], nullptr);
        writeEnd_ = -1;
        close(fds_[0]);
        close(fds_[1]);
    }
    int fd() const { return fds_[0]; }

  private:
    // Static because a signal handler receives no object, which limits the process to one live
    // QuitSignals at a time.
    static inline volatile int writeEnd_ = -1;
    int fds_[2] = {-1, -1};
    struct sigaction before_[2]{};
};

std::string appId() {
    // The player's own, as SDL takes it on the other path.
    const char* asked = std::getenv("SDL_VIDEO_WAYLAND_WMCLASS");
    return asked && *asked ? asked : MIRTOK_APP_ID;
}

}  // namespace

// The environment's "sdl" wins over everything. Otherwise a driver named by start-up decides, and
// the player's choice counts only when that is null.
bool ownWindowFor(const char* driver, bool playerChoseWayland) {
    const char* window = std::getenv("MIRTOK_WAYLAND_WINDOW");
    if (window && std::string_view(window) == "sdl") {
        return false;
    }
    return driver ? std::string_view(driver) == "wayland" : playerChoseWayland;
}

void runGame(host::FormServices services) {
    const QuitSignals quit;
    player::SteadyClock clock;
    player::SeededRandom random(host::dealSeed());
    session::GameSession session(
        player::PlayerServices{clock, random, services.sound, services.store, services.urls},
        [](std::string_view message) { host::showError(nullptr, message); });
    bool closeBox = false;
    // The window's points are the stage's pixels, wherever it lies in the window. Input
    // comes only from the window's waits, once it is made.
    WaylandWindow* made = nullptr;
    // Reads through `made`, so it must not run before the window is assigned to it below.
    const auto stage = [&] { return host::stagePlacement(made->width(), made->height(), 1); };
    WaylandWindow window(host::applicationTitle, appId(),
                         {[&](session::InputEvent e) {
                              const host::StagePlacement at = stage();
                              // From window points to stage pixels: with the stage placed at x
                              // 100, a press at 130 reaches the session as 30.
                              e.at = {e.at.x - at.x, e.at.y - at.y};
                              session.input(e, services.input);
                          },
                          [&] { closeBox = true; }});
    made = &window;
    const auto closing = [&] { return closeBox || session.ended(); };

    session.start();
    window.show();
    std::function<void()> whenShown = std::move(services.whenShown);
    host::StagePainter painter;
    while (!closing()) {
        if (window.wait(host::waitTimeoutMs(session, clock), quit.fd())) {
            closeBox = true;
        }
        // The wait delivers input and close events, either of which can end the game, so the
        // condition is checked again before another frame runs.
        if (closing()) {
            break;
        }
        session.runDueFrames();
        if (!window.canPresent()) {
            continue;  // the compositor has yet to show the last picture: the next waits for it
        }
        const bool drew = session.drawIfChanged(
            [&](const player::Clip& root, bool whole) {
                painter.paint(root, stage(), window.pixels(), whole,
                              [&](const host::StagePainter::Draw& draw,
                                  std::span<const render::PixelRect> changed) {
                                  window.present(draw, changed);
                              });
            },
            window.pictureLost());
        if (drew && whenShown) {
            // Moved out and cleared before the call, so it runs once only, after the first picture
            // has been presented.
            const auto firstShown = std::move(whenShown);
            whenShown = nullptr;
            firstShown();
        }
    }
}

}  // namespace mirtok::wayland
