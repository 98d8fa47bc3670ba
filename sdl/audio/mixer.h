#pragma once
// Mixes event sounds that are already at the output's rate into one mono stream. Each sound
// plays once from its start; overlapping sounds add up (saturating at full scale) and
// starting one never stops another. Not thread-safe: the audio output guards it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace mirtok::host::audio {

using Samples = std::vector<std::int16_t>;

class Mixer {
  public:
    Mixer() { voices_.reserve(16); }

    // An empty or null sound is not heard. It begins after `after` frames of silence.
    void start(std::shared_ptr<const Samples> sound, std::size_t after = 0);
    // Writes the next `out.size()` samples of the mix, silence where nothing sounds; voices
    // that have played to their end are let go.
    void mix(std::span<std::int16_t> out);

    bool silent() const { return voices_.empty(); }
    std::size_t voiceCount() const { return voices_.size(); }

  private:
    struct Voice {
        std::shared_ptr<const Samples> sound;
        std::size_t next = 0;
        std::size_t wait = 0;  // frames of silence still ahead of it
    };
    std::vector<Voice> voices_;
    // Mixed a block at a time, so the audio thread never allocates.
    std::array<std::int32_t, 512> sum_{};
};

}  // namespace mirtok::host::audio
