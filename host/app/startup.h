#pragma once
// The start-up steps that come before the main form: the desktop's video, its scale.

#include <functional>
#include <stdexcept>
#include <string>

#include "host/app/window_canvas.h"
#include "host/app/x_error_filter.h"

namespace mirtok::host {

// Why the program cannot run; main prints it as one line and exits non-zero.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts SDL's video on a real display. SDL quietly falls back to drivers that show nothing
// when there is no display; those are refused here, with a line that says why.
class VideoSession {
  public:
    VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    ~VideoSession();

    // The video driver SDL runs: "x11" or "wayland".
    const std::string& driver() const { return driver_; }

  private:
    // Made before SDL starts, gone after it ends: SDL keeps the handler it finds and puts it
    // back before it closes its connections, which is when the filtered error arrives.
    XErrorFilter xErrors_;
    std::string driver_;
};

// Whether a video driver shows windows to a person.
bool isDisplayDriver(const char* driver);

// The video driver to ask SDL for, given which displays the session has; nullptr leaves the
// choice to SDL, which then follows the player's own SDL_VIDEODRIVER. `waylandScale` is
// asked only in a session with both displays.
const char* chosenVideoDriver(bool playerChose, bool wayland, bool x11,
                              const std::function<int()>& waylandScale);

// How the window is made and drawn on the driver SDL runs, at the desktop's scale.
WindowSetup windowSetupFor(const std::string& driver);

}  // namespace mirtok::host
