/*
 * Converts the stage's placement from window points to pixels, has the renderer find the changed
 * rectangles, and passes `show` a callback that draws within them.
 */
#include "sdl/stage_painter.h"

#include <vector>

#include "movie/stage_layout.h"

namespace mirtok::host {

void StagePainter::paint(const player::Clip& root, StagePlacement stage, CanvasPixels pixels,
                         bool whole, const Show& show) {
    // A stage scale of 1.5 at 2 pixels per point draws at 3; a corner at 100 points lies at pixel
    // 200.
    const double scale = stage.scale * pixels.perPoint;
    const player::Point origin{stage.x * pixels.perPoint, stage.y * pixels.perPoint};
    const std::vector<render::PixelRect> changed =
        renderer_.damage(root, scale, pixels.width, pixels.height, whole, origin);
    if (changed.empty()) {
        return;
    }
    // What lies off the stage stays white, as at the window's own size.
    const player::Rect onStage{0, 0, movie::layout::stageWidth, movie::layout::stageHeight};
    show([&](cairo_t* cr) { renderer_.drawWithin(root, cr, scale, changed, origin, onStage); },
         changed);
}

}  // namespace mirtok::host
