/*
 * Sums the voices in 32-bit blocks and narrows the result to 16 bits; each voice keeps its place
 * from one call to the next.
 */
#include "sdl/audio/mixer.h"

#include <algorithm>
#include <limits>

namespace mirtok::host::audio {

void Mixer::start(std::shared_ptr<const Samples> sound, std::size_t after) {
    if (sound && !sound->empty()) {
        voices_.push_back(Voice{std::move(sound), 0, after});
    }
}

void Mixer::mix(std::span<std::int16_t> out) {
    constexpr std::int32_t lo = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int16_t>::max();
    while (!out.empty()) {
        const std::size_t block = std::min(out.size(), sum_.size());
        std::fill_n(sum_.begin(), block, 0);
        for (Voice& v : voices_) {
            // With a wait of 600 and blocks of 512, the first adds nothing and leaves 88; the next
            // adds up to 424 samples from sum_[88].
            const std::size_t skip = std::min(block, v.wait);
            v.wait -= skip;
            const std::size_t n = std::min(block - skip, v.sound->size() - v.next);
            const std::int16_t* from = v.sound->data() + v.next;
            for (std::size_t i = 0; i < n; ++i) {
                sum_[skip + i] += from[i];
            }
            v.next += n;
        }
        for (std::size_t i = 0; i < block; ++i) {
            // Clamped only once all voices are in: 30000 + 10000 - 15000 gives 25000, not the
            // 17767 of clamping at each step.
            out[i] = static_cast<std::int16_t>(std::clamp(sum_[i], lo, hi));
        }
        out = out.subspan(block);
    }
    // The sound bank keeps every sound alive, so letting a voice go frees nothing here.
    std::erase_if(voices_, [](const Voice& v) { return v.next == v.sound->size(); });
}

}  // namespace mirtok::host::audio
