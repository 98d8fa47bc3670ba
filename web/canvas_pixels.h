#pragma once
// The renderer's pictures as a canvas takes them: ImageData holds R, G, B, A bytes in that
// order, Cairo's opaque pixels are native-endian 0xAARRGGBB words.

#include <cstdint>
#include <span>
#include <vector>

#include "render/image.h"
#include "render/pixel_rect.h"

namespace mirtok::web {

// Rewrites `out` with the picture's pixels, row after row with no padding.
void toCanvasBytes(const render::Image& image, std::vector<std::uint8_t>& out);
// Rewrites only the pixels within `rects`, where `out` already holds a picture of the image's
// size; all of them where it does not.
void toCanvasBytes(const render::Image& image, std::vector<std::uint8_t>& out,
                   std::span<const render::PixelRect> rects);

}  // namespace mirtok::web
