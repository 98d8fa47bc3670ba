#pragma once
// `calc`: the player's view, filling the main window's client area. It draws the stage on
// the CPU, at the desktop's scale, into the window's canvas.

#include <cstdint>
#include <memory>
#include <optional>

#include <SDL.h>

#include "host/app/window_canvas.h"
#include "player/clip.h"
#include "render/renderer.h"

namespace mirtok::host {

class PlayerView {
  public:
    // Throws StartupError where the window cannot be drawn on.
    PlayerView(SDL_Window* window, WindowSetup setup)
        : canvas_(makeCanvas(window, setup.path)), scale_(setup.scale) {}

    // Window coordinates to the stage pixel, which input events are mapped back by.
    double scale() const { return scale_; }
    // Draws the stage if it changed since the last time, or its pixels did, or always when
    // `force` is set. Returns whether it drew.
    bool paint(const player::Clip& root, bool force = false);

  private:
    std::unique_ptr<WindowCanvas> canvas_;
    double scale_;
    render::Renderer renderer_;
    std::optional<std::uint64_t> shown_;
};

}  // namespace mirtok::host
