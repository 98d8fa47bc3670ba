#include "render/image.h"

#include <stdexcept>
#include <utility>

#include "render/png_file.h"

namespace mirtok::render {

Image::Image(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        throw std::runtime_error("cannot make an image of " + std::to_string(width) + " x " +
                                 std::to_string(height));
    }
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

Image& Image::operator=(Image&& other) noexcept {
    std::swap(surface_, other.surface_);
    return *this;
}

Image::~Image() {
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

int Image::width() const {
    return cairo_image_surface_get_width(surface_);
}

int Image::height() const {
    return cairo_image_surface_get_height(surface_);
}

std::uint32_t Image::rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        throw std::out_of_range("pixel outside the image");
    }
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel;
    __builtin_memcpy(&pixel, row + 4 * x, sizeof pixel);
    return pixel & 0xffffff;
}

bool Image::writePng(const std::string& path) const {
#if CAIRO_HAS_PNG_FUNCTIONS
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
#else
    return writeRgbPng(surface_, path);  // a Cairo without libpng: the wasm build
#endif
}

}  // namespace mirtok::render
