#pragma once
// `calc`: the player's view, filling the main window's client area. It draws the stage on
// the CPU, at the desktop's scale, into the window's canvas.

#include <memory>

#include <SDL.h>

#include "player/clip.h"
#include "sdl/stage_painter.h"
#include "sdl/stage_placement.h"
#include "sdl/window_canvas.h"

namespace mirtok::host {

class PlayerView {
  public:
    // Throws StartupError where the window cannot be drawn on.
    PlayerView(SDL_Window* window, WindowSetup setup)
        : window_(window), canvas_(makeCanvas(window, setup.path)), scale_(setup.scale) {}

    // Where the stage lies in the window now, which input events are mapped back by.
    StagePlacement placement() const;
    // For the window moved to a display of another scale; the next paint draws at it.
    void setScale(double scale) { scale_ = scale; }
    double scale() const { return scale_; }
    // Whether the canvas's pixel count changed since the last picture, which then no longer
    // stands.
    bool pixelsChanged() const { return canvas_->pixelsChanged(); }
    // Draws the stage where it changed since the last paint, or all of it where `whole`, and
    // shows just that; throws where the canvas cannot be drawn on.
    void paint(const player::Clip& root, bool whole = true);

  private:
    SDL_Window* window_;
    std::unique_ptr<WindowCanvas> canvas_;
    double scale_;
    StagePainter painter_;
};

}  // namespace mirtok::host
