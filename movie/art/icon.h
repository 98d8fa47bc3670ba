#pragma once
// MAINICON, the program's icon: the game board in violet on white, with the indicator at 35
// above the keys 9 1 6 / 5 8 2 / 7 3 4.

#include <memory>

#include "player/clip.h"

namespace mirtok::movie::art {

// The icon as a clip covering (0, 0)-(size, size), for drawing at scale 1. Small sizes keep
// every line on whole pixels and show the digits as marks.
std::unique_ptr<player::Clip> mainIcon(int size);

}  // namespace mirtok::movie::art
