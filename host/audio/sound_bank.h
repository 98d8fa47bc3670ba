#pragma once
// The movie's sounds at the output's rate: each is resampled once, the first time it is
// started on an output, and kept for as long as the bank lives.

#include <memory>
#include <vector>

#include "host/audio/mixer.h"
#include "player/sound.h"

namespace mirtok::host::audio {

// Band-limited resampling (windowed sinc) to `rate`; the result holds
// round(n * rate / sound.sampleRate) samples.
Samples resample(const player::PcmSound& sound, int rate);

class SoundBank {
  public:
    explicit SoundBank(int outputRate) : outputRate_(outputRate) {}
    int outputRate() const { return outputRate_; }

    // Null for a null sound.
    std::shared_ptr<const Samples> prepare(const std::shared_ptr<const player::PcmSound>& sound);

  private:
    struct Entry {
        // Held so that its address, the key, is never reused by another sound.
        std::shared_ptr<const player::PcmSound> source;
        std::shared_ptr<const Samples> prepared;
    };
    int outputRate_;
    std::vector<Entry> entries_;  // four sounds: a list is all the index needed
};

}  // namespace mirtok::host::audio
