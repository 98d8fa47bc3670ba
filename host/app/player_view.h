#pragma once
// `calc`: the player's view, filling the main window's client area. It draws the stage on
// the CPU into the window's own surface, at the desktop's scale.

#include <cstdint>
#include <optional>

#include <SDL.h>

#include "player/clip.h"
#include "render/renderer.h"

namespace mirtok::host {

class PlayerView {
  public:
    PlayerView(SDL_Window* window, int scale) : window_(window), scale_(scale) {}

    int scale() const { return scale_; }
    // Draws the stage if it changed since the last time, or always when `force` is set.
    // Returns whether it drew.
    bool paint(const player::Clip& root, bool force = false);

  private:
    void drawInto(SDL_Surface* surface, const player::Clip& root);

    SDL_Window* window_;
    int scale_;
    render::Renderer renderer_;
    std::optional<std::uint64_t> shown_;
};

}  // namespace mirtok::host
