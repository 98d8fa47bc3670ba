#pragma once
// The ring that grows and fades over the key the computer pressed.

#include "player/art.h"

namespace mirtok::movie::art {

inline constexpr int hintRingFrames = 14;

// The ring of frame 1 to 14, centred on the origin: the morph from a small, half-opaque ring
// to a wide, faint one, at the frame's ratio out of 65535.
player::Shape hintRing(int frame);

}  // namespace mirtok::movie::art
