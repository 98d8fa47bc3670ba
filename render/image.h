#pragma once
// A picture of the stage: Cairo's premultiplied 32-bit pixels, owned.

#include <cstdint>
#include <string>

#include <cairo.h>

namespace mirtok::render {

class Image {
  public:
    Image(int width, int height);  // opaque white
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept : surface_(other.surface_) { other.surface_ = nullptr; }
    Image& operator=(Image&& other) noexcept;
    ~Image();

    int width() const;
    int height() const;
    // 0xRRGGBB of an opaque pixel; the renderer's images are opaque.
    std::uint32_t rgb(int x, int y) const;
    cairo_surface_t* surface() const { return surface_; }

    // False where the file cannot be written whole; nothing is then left at `path` or beside
    // it, and a file that was there before stays as it was.
    bool writePng(const std::string& path) const;

  private:
    cairo_surface_t* surface_;
};

}  // namespace mirtok::render
