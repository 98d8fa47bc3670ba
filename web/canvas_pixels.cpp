#include "web/canvas_pixels.h"

#include <cstring>

namespace mirtok::web {

void toCanvasBytes(const render::Image& image, std::vector<std::uint8_t>& out) {
    cairo_surface_t* s = image.surface();
    const int width = cairo_image_surface_get_width(s);
    const int height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* o = out.data();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + x * 4, 4);
            *o++ = static_cast<std::uint8_t>(pixel >> 16);
            *o++ = static_cast<std::uint8_t>(pixel >> 8);
            *o++ = static_cast<std::uint8_t>(pixel);
            *o++ = 0xff;  // the stage is opaque
        }
    }
}

}  // namespace mirtok::web
