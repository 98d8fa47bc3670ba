/*
 * Turns Cairo's pixel words into the bytes a canvas reads, for a whole picture or chosen
 * rectangles. Both entry points end in the same row loop, which needs `out` sized beforehand and
 * the rectangle inside the image.
 */
#include "web/canvas_pixels.h"

#include <cstring>

namespace mirtok::web {

namespace {

void convertRows(const render::Image& image, std::vector<std::uint8_t>& out,
                 const render::PixelRect& r) {
    cairo_surface_t* s = image.surface();
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const auto width = static_cast<std::size_t>(image.width());
    for (int y = r.top; y < r.bottom; ++y) {
        // Cairo's stride is in bytes and may include padding, so source rows can't be found from
        // the width.
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        // The output has no padding: at width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 =
        // 92.
        std::uint8_t* o =
            out.data() +
            (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(r.left)) * 4;
        for (int x = r.left; x < r.right; ++x) {
            std::uint32_t pixel = 0;
            // Copied as a native word, so the shifts hold for either endianness: 0xff112233
            // becomes 11 22 33 ff.
            std::memcpy(&pixel, row + x * 4, 4);
            *o++ = static_cast<std::uint8_t>(pixel >> 16);
            *o++ = static_cast<std::uint8_t>(pixel >> 8);
            *o++ = static_cast<std::uint8_t>(pixel);
            *o++ = 0xff;  // the stage is opaque
        }
    }
}

}  // namespace

void toCanvasBytes(const render::Image& image, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) *
               4);
    convertRows(image, out, {0, 0, image.width(), image.height()});
}

void toCanvasBytes(const render::Image& image, std::vector<std::uint8_t>& out,
                   std::span<const render::PixelRect> rects) {
    const render::PixelRect whole{0, 0, image.width(), image.height()};
    if (out.size() != static_cast<std::size_t>(whole.area()) * 4) {
        toCanvasBytes(image, out);
        return;
    }
    for (const render::PixelRect& r : rects) {
        // Clipped first, because convertRows checks no bounds.
        convertRows(image, out, r.intersected(whole));
    }
}

}  // namespace mirtok::web
