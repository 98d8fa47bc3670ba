#include "sdl/window_icon.h"

#include <cairo.h>

#include "movie/art/icon.h"
#include "render/renderer.h"

namespace mirtok::host {

void setWindowIcon(SDL_Window* window) {
    // SDL hands the desktop one picture, which it scales for the title bar and the taskbar;
    // desktops that draw the icon larger take the installed ones (16 to 256 px, and the
    // scalable one) through the desktop file. 48 px is drawn in about a millisecond.
    constexpr int size = 48;
    render::Renderer renderer;
    const render::Image image = renderer.render(*movie::art::mainIcon(size), size, size);
    cairo_surface_t* s = image.surface();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(s), size, size, 32, cairo_image_surface_get_stride(s),
        SDL_PIXELFORMAT_RGB888);
    if (icon) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

}  // namespace mirtok::host
