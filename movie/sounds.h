#pragma once
// The library's four event sounds, composed and synthesized here: mono 16-bit PCM at the
// movie's sound rate, each of a fixed length in samples.

#include <memory>
#include <string>
#include <vector>

#include "player/player.h"
#include "player/sound.h"

namespace mirtok::movie {

inline constexpr int soundSampleRate = 11025;

struct LibrarySound {
    std::string exportName;
    std::shared_ptr<const player::PcmSound> sound;
};

// `humanmove` a short tick, `compmove` a softer blip, `won` a little fanfare, `lost` a short
// descending tone. The same samples on every call.
std::vector<LibrarySound> composeSounds();

// Hands the four sounds to the player under their export names.
void registerSounds(player::Player& player);

}  // namespace mirtok::movie
