#pragma once
// The background's two small palette pictures, drawn pixel by pixel.

#include <memory>
#include <span>
#include <string_view>

#include "player/art.h"

namespace mirtok::movie::art {

// A picture from rows of palette digits ('0' to '9'), the top row first.
player::PaletteImage paletteImage(std::span<const player::Color> palette,
                                  std::span<const std::string_view> rows);

// 84 x 52: a bow, two ragged loops beside a small knot with two strands hanging down.
std::shared_ptr<const player::PaletteImage> bowOrnament();
// 16 x 25: an exclamation mark leaning to the upper right.
std::shared_ptr<const player::PaletteImage> exclamationMark();

}  // namespace mirtok::movie::art
