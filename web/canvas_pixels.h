#pragma once
// The renderer's pictures as a canvas takes them: ImageData holds R, G, B, A bytes in that
// order, Cairo's opaque pixels are native-endian 0xAARRGGBB words.

#include <cstdint>
#include <vector>

#include "render/image.h"

namespace mirtok::web {

// Rewrites `out` with the picture's pixels, row after row with no padding.
void toCanvasBytes(const render::Image& image, std::vector<std::uint8_t>& out);

}  // namespace mirtok::web
