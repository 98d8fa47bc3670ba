#pragma once
// The face of a button of the panel: the whole rectangle takes the mouse, only the pen
// outline shows.

#include <array>
#include <cstdint>

#include "player/art.h"

namespace mirtok::movie::art {

// A fully transparent rectangle with corners rounded 6.7 px across and 4.4 px down, then
// the 2 px pen outline over it.
std::array<player::Shape, 2> buttonFace(player::Rect face, std::uint32_t seed);

}  // namespace mirtok::movie::art
