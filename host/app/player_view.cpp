#include "host/app/player_view.h"

#include "render/drawn_state.h"

namespace mirtok::host {

bool PlayerView::paint(const player::Clip& root, bool force) {
    const std::uint64_t state = render::drawnState(root);
    if (!force && !canvas_->resized() && shown_ == state) {
        return false;
    }
    canvas_->paint([&](cairo_t* cr, double pixelsPerPoint) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        const double scale = scale_ * pixelsPerPoint;
        cairo_scale(cr, scale, scale);
        renderer_.draw(root, cr);
    });
    shown_ = state;
    return true;
}

}  // namespace mirtok::host
