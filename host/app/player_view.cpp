/*
 * Asks the renderer for the damaged pixel rectangles and hands them to both the drawing and the
 * canvas; an empty list leaves the window untouched.
 */
#include "host/app/player_view.h"

namespace mirtok::host {

void PlayerView::paint(const player::Clip& root, bool whole) {
    const CanvasPixels pixels = canvas_->pixels();
    // A stage scale of 2 on a canvas with 1.5 pixels per point draws at 3.
    const double scale = scale_ * pixels.perPoint;
    const std::vector<render::PixelRect> changed =
        renderer_.damage(root, scale, pixels.width, pixels.height, whole);
    if (changed.empty()) {
        return;
    }
    canvas_->paint([&](cairo_t* cr) { renderer_.drawWithin(root, cr, scale, changed); }, changed);
}

}  // namespace mirtok::host
