#include "sdl/player_view.h"

#include "movie/stage_layout.h"

namespace mirtok::host {

StagePlacement PlayerView::placement() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return stagePlacement(width, height, scale_);
}

void PlayerView::paint(const player::Clip& root, bool whole) {
    const StagePlacement stage = placement();
    const CanvasPixels pixels = canvas_->pixels();
    const double scale = stage.scale * pixels.perPoint;
    const player::Point origin{stage.x * pixels.perPoint, stage.y * pixels.perPoint};
    const std::vector<render::PixelRect> changed =
        renderer_.damage(root, scale, pixels.width, pixels.height, whole, origin);
    if (changed.empty()) {
        return;
    }
    // What lies off the stage stays white, as at the window's own size.
    const player::Rect onStage{0, 0, movie::layout::stageWidth, movie::layout::stageHeight};
    canvas_->paint(
        [&](cairo_t* cr) { renderer_.drawWithin(root, cr, scale, changed, origin, onStage); },
        changed);
}

}  // namespace mirtok::host
