#pragma once
// The stage drawn into a window's pixels, placed as the window's size has it: where the
// picture changed since the last one, or whole. The same on every canvas (SDL's window surface
// or texture, a Wayland window's shared memory).

#include <functional>
#include <span>

#include <cairo.h>

#include "player/clip.h"
#include "render/pixel_rect.h"
#include "render/renderer.h"
#include "sdl/stage_placement.h"

namespace mirtok::host {

// The window's pixels as the next paint has them.
struct CanvasPixels {
    int width = 0;
    int height = 0;
    double perPoint = 1;  // pixels to one window point
};

class StagePainter {
  public:
    // Given a context on the whole window in pixels, which still holds the last picture.
    using Draw = std::function<void(cairo_t* cr)>;
    // Lets `draw` paint the pixels within `changed`, then shows those.
    using Show = std::function<void(const Draw& draw, std::span<const render::PixelRect> changed)>;

    // Draws the stage where it changed since the last paint, or all of it where `whole`, and
    // hands just that to `show`; nothing where nothing changed.
    void paint(const player::Clip& root, StagePlacement stage, CanvasPixels pixels, bool whole,
               const Show& show);

  private:
    render::Renderer renderer_;
};

}  // namespace mirtok::host
