#include "host/app/player_view.h"

namespace mirtok::host {

void PlayerView::paint(const player::Clip& root) {
    canvas_->paint([&](cairo_t* cr, double pixelsPerPoint) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        const double scale = scale_ * pixelsPerPoint;
        cairo_scale(cr, scale, scale);
        renderer_.draw(root, cr);
    });
}

}  // namespace mirtok::host
