#pragma once
// The movie's sounds at the output's rate: each is resampled once, the first time it is
// started on an output, and kept for as long as the bank lives.

#include <cstdint>
#include <memory>
#include <vector>

#include "player/sound.h"
#include "sdl/audio/mixer.h"

namespace mirtok::host::audio {

// Band-limited resampling (windowed sinc) from one rate to another; n samples become
// round(n * to / from). The filter's table is built once, for every sound at those rates.
class Resampler {
  public:
    Resampler(int from, int to);
    int from() const { return from_; }
    int to() const { return to_; }
    Samples operator()(const Samples& in) const;

  private:
    int from_;
    int to_;
    std::int64_t step_ = 1;        // input samples per `ratePhases_` output samples
    std::int64_t ratePhases_ = 1;  // output samples per `step_` input samples
    std::int64_t phases_ = 1;      // fractional positions in the table
    int halfTaps_ = 16;            // input samples the filter reaches to each side
    std::vector<float> table_;
};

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
    std::vector<Resampler> resamplers_;  // one for each rate the sounds come at
    std::vector<Entry> entries_;         // four sounds: a list is all the index needed
};

}  // namespace mirtok::host::audio
