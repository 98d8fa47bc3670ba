#include "host/app/player_view.h"

#include "movie/stage_layout.h"

namespace mirtok::host {

StagePlacement PlayerView::placement() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return stagePlacement(width, height, scale_);
}

void PlayerView::paint(const player::Clip& root) {
    const StagePlacement stage = placement();
    canvas_->paint([&](cairo_t* cr, double pixelsPerPoint) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, pixelsPerPoint, pixelsPerPoint);
        cairo_translate(cr, stage.x, stage.y);
        cairo_scale(cr, stage.scale, stage.scale);
        // What lies off the stage stays hidden, as at the window's own size.
        cairo_rectangle(cr, 0, 0, movie::layout::stageWidth, movie::layout::stageHeight);
        cairo_clip(cr);
        renderer_.draw(root, cr);
    });
}

}  // namespace mirtok::host
