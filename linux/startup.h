#pragma once
// The start-up steps that come before the main form: the desktop's video, its scale.

#include <functional>
#include <string>

#include "linux/wayland_outputs.h"
#include "linux/x_error_filter.h"
#include "sdl/startup_error.h"
#include "sdl/window_canvas.h"

namespace mirtok::host {

// Starts SDL's video on a real display. SDL quietly falls back to drivers that show nothing
// when there is no display; those are refused here, with a line that says why.
class VideoSession {
  public:
    // `driver`: the video driver to ask SDL for; nullptr leaves it to SDL and the player's
    // own SDL_VIDEODRIVER.
    explicit VideoSession(const char* driver);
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

// What the session offers to show a window on, and whether the player chose SDL's driver.
struct SessionDisplays {
    bool playerChose = false;         // SDL_VIDEODRIVER
    bool wayland = false;             // WAYLAND_DISPLAY
    bool x11 = false;                 // DISPLAY
    bool playerChoseWayland = false;  // SDL_VIDEODRIVER names Wayland's driver
};
SessionDisplays sessionDisplays();

// The video driver to ask SDL for, and a line for stderr where the choice needs saying.
struct DriverChoice {
    const char* driver = nullptr;  // nullptr: SDL's choice, which follows SDL_VIDEODRIVER
    const char* note = nullptr;
};

// The driver for the session's displays. `compositor` is asked only where Wayland's driver
// might run. A compositor without a seat is left for X11, over the player's choice too;
// throws StartupError where there is no X11 to start on instead.
DriverChoice chosenVideoDriver(SessionDisplays displays,
                               const std::function<WaylandCompositor()>& compositor);

// The driver to start again on when Wayland, chosen here, cannot show the window: X11, where
// the session has it; else nullptr.
const char* standInDriver(SessionDisplays displays, const char* failed);

// How the window is made and drawn on the driver SDL runs, at the desktop's scale.
WindowSetup windowSetupFor(const std::string& driver);

}  // namespace mirtok::host
