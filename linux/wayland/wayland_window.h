#pragma once
// The game's own window on a Wayland compositor, drawn on the CPU into shared memory: no GL.
// An xdg-shell toplevel of one size, framed by the compositor where it offers to
// (xdg-decoration), by libdecor otherwise; the seat's pointer and keyboard, the desktop's
// cursor; drawn at the scale of the outputs it is on (fractional where the compositor says
// so, through wp_fractional_scale_v1 and wp_viewporter), a picture sent only when the
// compositor can show it (frame callbacks), and damaged only where it changed.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "render/pixel_rect.h"
#include "sdl/stage_painter.h"
#include "session/input_filter.h"

namespace mirtok::wayland {

struct WindowEvents {
    // A press or release; its `at` in window points.
    std::function<void(const session::InputEvent&)> input;
    // The close box, or the compositor's request to close.
    std::function<void()> close;
};

class WaylandWindow {
  public:
    // Connects to WAYLAND_DISPLAY and makes the window, not yet shown. Throws StartupError
    // where there is no compositor to reach or it lacks what the window needs.
    WaylandWindow(const std::string& title, const std::string& appId, WindowEvents events);
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;
    ~WaylandWindow();

    // Asks the compositor to map the window; it shows with the first picture.
    void show();
    // Sends what is queued, waits for the compositor's events, for `extraFd` to be readable
    // or for `timeoutMs` (-1: no bound), and handles the events. Returns whether `extraFd`
    // is readable. Throws std::runtime_error where the connection broke.
    bool wait(int timeoutMs, int extraFd);

    // Whether the compositor can take a picture now: the window is configured, the last
    // picture was shown, and a buffer is free.
    bool canPresent() const;
    // Whether the window's pixels no longer hold its picture (new size or scale); true until
    // the next present.
    bool pictureLost() const;
    int width() const;  // in points
    int height() const;
    host::CanvasPixels pixels() const;
    // Lets `draw` paint the pixels within `changed` and sends that picture.
    void present(const host::StagePainter::Draw& draw, std::span<const render::PixelRect> changed);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace mirtok::wayland
