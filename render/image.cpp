#include "render/image.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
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

#if CAIRO_HAS_PNG_FUNCTIONS
namespace {

cairo_status_t writeTo(void* file, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace
#endif

namespace {

// std::rename onto a file that exists fails on Windows: there the replace has to be asked for.
// (The programs' manifest makes the ANSI code page UTF-8, as the paths are.)
bool replaceWith(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

bool Image::writePng(const std::string& path) const {
    // Written beside its place and renamed into it once whole: a write that fails midway (a
    // full disk) must not leave half a picture where a reader expects one.
    const std::string part = path + ".part";
#if CAIRO_HAS_PNG_FUNCTIONS
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool written =
        cairo_surface_write_to_png_stream(surface_, writeTo, file) == CAIRO_STATUS_SUCCESS;
    written = std::fclose(file) == 0 && written;
#else
    const bool written = writeRgbPng(surface_, part);  // a Cairo without libpng: the wasm build
#endif
    if (!written || !replaceWith(part, path)) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace mirtok::render
