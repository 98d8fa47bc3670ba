/*
 * Ties the window's size to the picture: the placement, worked out afresh from that size, serves
 * both painting and the mapping of input, and the canvas shows what painter_ draws.
 */
#include "sdl/player_view.h"

namespace mirtok::host {

StagePlacement PlayerView::placement() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return stagePlacement(width, height, scale_);
}

void PlayerView::paint(const player::Clip& root, bool whole) {
    painter_.paint(
        root, placement(), canvas_->pixels(), whole,
        [this](const StagePainter::Draw& draw, std::span<const render::PixelRect> changed) {
            canvas_->paint(draw, changed);
        });
}

}  // namespace mirtok::host
