#pragma once
// The drawing under everything on the stage, which the help panel draws again as its own
// backdrop: the watermark lettering, the squared paper, the bow and the exclamation mark.

#include "player/clip.h"

namespace mirtok::movie::art {

// Adds the drawing, bottom to top, at the clip's origin, which stands for the stage's
// top-left corner.
void addBackgroundArt(player::Clip& clip);

}  // namespace mirtok::movie::art
