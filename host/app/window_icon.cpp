/*
 * Draws a small keypad with Cairo in memory and gives it to SDL as the window's icon.
 */
#include "host/app/window_icon.h"

#include <cairo.h>

#include "render/renderer.h"

namespace mirtok::host {

void setWindowIcon(SDL_Window* window) {
    constexpr int size = 48;
    // A stand-in board until the icon art is drawn: violet keys on white.
    render::Image image(size, size);
    cairo_t* cr = cairo_create(image.surface());
    cairo_set_source_rgb(cr, 0.6, 0, 0.8);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 4, 3, 40, 10);
    cairo_stroke(cr);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Columns start at 5, 19 and 33, rows at 17, 27 and 37; the last key ends at 43 by 45,
            // inside the 48-pixel square.
            cairo_rectangle(cr, 5 + 14 * c, 17 + 10 * r, 10, 8);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(image.surface());
    cairo_surface_t* s = image.surface();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(s), size, size, 32, cairo_image_surface_get_stride(s),
        SDL_PIXELFORMAT_RGB888);
    // Without a surface the window simply keeps no icon of ours. SDL copies the picture, so
    // surface and image may both go afterwards.
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

}  // namespace mirtok::host
