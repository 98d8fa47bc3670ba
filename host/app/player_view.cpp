#include "host/app/player_view.h"

#include <stdexcept>
#include <string>

#include "render/drawn_state.h"

namespace mirtok::host {

namespace {

// SDL's 32-bit formats that lay their pixels out as Cairo's RGB24 does.
bool cairoCompatible(const SDL_Surface* s) {
    return s->format->format == SDL_PIXELFORMAT_RGB888 ||
           s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

bool PlayerView::paint(const player::Clip& root, bool force) {
    const std::uint64_t state = render::drawnState(root);
    if (!force && shown_ == state) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
    }
    drawInto(surface, root);
    SDL_UpdateWindowSurface(window_);
    shown_ = state;
    return true;
}

void PlayerView::drawInto(SDL_Surface* surface, const player::Clip& root) {
    if (cairoCompatible(surface) && SDL_LockSurface(surface) == 0) {
        cairo_surface_t* target = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_RGB24, surface->w,
            surface->h, surface->pitch);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale_, scale_);
        renderer_.draw(root, cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        cairo_surface_destroy(target);
        SDL_UnlockSurface(surface);
        return;
    }
    // Any other pixel format: draw apart, and let SDL convert while it copies.
    const render::Image image =
        renderer_.render(root, surface->w / scale_, surface->h / scale_, scale_);
    cairo_surface_t* s = image.surface();
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(s), image.width(), image.height(), 32,
        cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_RGB888);
    if (picture) {
        SDL_BlitSurface(picture, nullptr, surface, nullptr);
        SDL_FreeSurface(picture);
    }
}

}  // namespace mirtok::host
