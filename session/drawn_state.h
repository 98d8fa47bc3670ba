#pragma once
// A fingerprint of what the renderer would draw, so that a host redraws only on change.

#include <cstdint>

#include "player/clip.h"

namespace mirtok::session {

// Changes whenever a visible clip comes, goes, moves or changes frame, or a shown field's
// text changes; everything else a clip draws is fixed once it is made.
std::uint64_t drawnState(const player::Clip& root);

}  // namespace mirtok::session
