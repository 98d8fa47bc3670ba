#pragma once
// The game's audio output: SDL's audio device under a mixer of our own, or silence when the
// machine has no device to play on.

#include <chrono>
#include <memory>

#include "player/sound.h"

namespace mirtok::host::audio {

struct SoundOutputOptions {
    // The device closes after this much silence and opens again with the next sound: SDL's
    // audio thread goes on waking while a device is merely paused.
    std::chrono::milliseconds closeAfterSilence{1500};
    // Frames per device buffer: about 5 ms at 48 kHz, so a press is heard at once. Twice
    // that through SDL's PipeWire driver, which runs the whole graph at the game's buffer:
    // at 5 ms a busy machine makes it miss buffers (clicks), at 10 ms it did not.
    int bufferFrames = 256;
    // An open device that has asked for no samples for this long since its last fill has
    // gone away: SDL's PipeWire driver says nothing when its server restarts, it just stops
    // asking. Its first fill may take longer: a Bluetooth sink resuming from suspend often
    // takes 0.5 to 2 s to start (see stall_rule.h).
    std::chrono::milliseconds stalledAfter{400};
    std::chrono::milliseconds firstFillWithin{3000};
    // How long the game's end waits for the device to close: SDL's PipeWire driver was seen
    // to wait forever on a server that had stopped.
    std::chrono::milliseconds stopWithin{2000};
};

// Never throws and never waits for the device, and opens none before the first sound. With
// an audio driver that SDL does not have, the output says so in one line on stderr and stays
// silent; a device or sound server that cannot be had now (not up yet, or gone) is said once,
// and each sound tries again.
std::unique_ptr<player::SoundSink> openSoundOutput(const SoundOutputOptions& options = {});

}  // namespace mirtok::host::audio
