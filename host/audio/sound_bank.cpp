#include "host/audio/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace mirtok::host::audio {
namespace {

constexpr double pi = std::numbers::pi;
// Filter taps on each side of an output sample, and the most fractional positions kept in
// the table; rates in a simple ratio (11025 to 44100 or 48000) need 4 and 640 of them.
constexpr int halfTaps = 16;
constexpr std::int64_t maxPhases = 4096;

// The low-pass kernel at distance `d` input samples: sinc at `cutoff` (a fraction of the
// input's Nyquist frequency) under a Blackman window.
double kernel(double d, double cutoff) {
    const double u = d / halfTaps;
    if (std::abs(u) >= 1) {
        return 0;
    }
    const double window = 0.42 + 0.5 * std::cos(pi * u) + 0.08 * std::cos(2 * pi * u);
    const double x = pi * cutoff * d;
    return cutoff * (x == 0 ? 1 : std::sin(x) / x) * window;
}

}  // namespace

Samples resample(const player::PcmSound& sound, int rate) {
    const std::vector<std::int16_t>& in = sound.samples;
    if (sound.sampleRate == rate || in.empty() || rate <= 0 || sound.sampleRate <= 0) {
        return in;
    }
    // Output sample j lies at input position j * step / phases: whole samples and a phase.
    const std::int64_t g = std::gcd<std::int64_t>(sound.sampleRate, rate);
    const std::int64_t step = sound.sampleRate / g;
    const std::int64_t ratePhases = rate / g;
    const std::int64_t phases = std::min(ratePhases, maxPhases);
    // Below the lower of the two Nyquist frequencies, with room for the filter's slope.
    const double cutoff = 0.92 * std::min(1.0, static_cast<double>(rate) / sound.sampleRate);

    std::vector<float> table(static_cast<std::size_t>(phases * 2 * halfTaps));
    for (std::int64_t p = 0; p < phases; ++p) {
        const double frac = static_cast<double>(p) / static_cast<double>(phases);
        for (int k = 0; k < 2 * halfTaps; ++k) {
            table[static_cast<std::size_t>(p * 2 * halfTaps + k)] =
                static_cast<float>(kernel(frac - (k - halfTaps + 1), cutoff));
        }
    }

    const auto n = static_cast<std::int64_t>(in.size());
    const std::int64_t outCount = (n * rate + sound.sampleRate / 2) / sound.sampleRate;
    Samples out(static_cast<std::size_t>(outCount));
    for (std::int64_t j = 0; j < outCount; ++j) {
        const std::int64_t at = j * step;
        std::int64_t whole = at / ratePhases;
        std::int64_t phase = (at % ratePhases * phases + ratePhases / 2) / ratePhases;
        if (phase == phases) {
            phase = 0;
            ++whole;
        }
        const float* taps = &table[static_cast<std::size_t>(phase * 2 * halfTaps)];
        double v = 0;
        for (int k = 0; k < 2 * halfTaps; ++k) {
            const std::int64_t i = whole + k - halfTaps + 1;
            if (i >= 0 && i < n) {
                v += taps[k] * in[static_cast<std::size_t>(i)];
            }
        }
        out[static_cast<std::size_t>(j)] =
            static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
}

std::shared_ptr<const Samples> SoundBank::prepare(
    const std::shared_ptr<const player::PcmSound>& sound) {
    if (!sound) {
        return nullptr;
    }
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.source == sound; });
    if (it != entries_.end()) {
        return it->prepared;
    }
    auto prepared = std::make_shared<const Samples>(resample(*sound, outputRate_));
    entries_.push_back(Entry{sound, prepared});
    return prepared;
}

}  // namespace mirtok::host::audio
