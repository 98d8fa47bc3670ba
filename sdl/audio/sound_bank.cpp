#include "sdl/audio/sound_bank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace mirtok::host::audio {
namespace {

constexpr double pi = std::numbers::pi;
// Filter taps on each side of an output sample going up in rate, and the most fractional
// positions kept in the table; rates in a simple ratio (11025 to 44100 or 48000) need 4 and 640 of
// them.
constexpr int halfTaps = 16;
constexpr std::int64_t maxPhases = 4096;

// The low-pass kernel at distance `d` input samples: sinc at `cutoff` (a fraction of the
// input's Nyquist frequency) under a Blackman window `half` input samples to each side.
double kernel(double d, double cutoff, int half) {
    const double u = d / half;
    if (std::abs(u) >= 1) {
        return 0;
    }
    const double window = 0.42 + 0.5 * std::cos(pi * u) + 0.08 * std::cos(2 * pi * u);
    const double x = pi * cutoff * d;
    return cutoff * (x == 0 ? 1 : std::sin(x) / x) * window;
}

}  // namespace

Resampler::Resampler(int from, int to) : from_(from), to_(to) {
    if (from <= 0 || to <= 0 || from == to) {
        return;
    }
    // Output sample j lies at input position j * step / ratePhases: a whole sample and a
    // phase between it and the next.
    const std::int64_t g = std::gcd<std::int64_t>(from, to);
    step_ = from / g;
    ratePhases_ = to / g;
    phases_ = std::min(ratePhases_, maxPhases);
    double cutoff = 0.92;
    if (from > to) {
        // Going down, tones above the new Nyquist frequency would fold back as others: the
        // filter reaches over as many more input samples as the rate falls, and its slope
        // ends at the new Nyquist frequency (a Blackman window's slope is 5.5 / half wide).
        halfTaps_ = 2 * halfTaps * static_cast<int>((from + to - 1) / to);
        cutoff = static_cast<double>(to) / from - 5.5 / halfTaps_ / 2;
    }
    const int taps = 2 * halfTaps_;
    table_.resize(static_cast<std::size_t>(phases_ * taps));
    for (std::int64_t p = 0; p < phases_; ++p) {
        const double frac = static_cast<double>(p) / static_cast<double>(phases_);
        for (int k = 0; k < taps; ++k) {
            table_[static_cast<std::size_t>(p * taps + k)] =
                static_cast<float>(kernel(frac - (k - halfTaps_ + 1), cutoff, halfTaps_));
        }
    }
}

Samples Resampler::operator()(const Samples& in) const {
    if (table_.empty() || in.empty()) {
        return in;
    }
    // Silence around the sound, so that no tap needs a bounds check.
    const auto n = static_cast<std::int64_t>(in.size());
    const int taps = 2 * halfTaps_;
    std::vector<float> padded(static_cast<std::size_t>(n + taps + 1));
    std::copy(in.begin(), in.end(), padded.begin() + halfTaps_);

    const std::int64_t outCount = (n * to_ + from_ / 2) / from_;
    Samples out(static_cast<std::size_t>(outCount));
    for (std::int64_t j = 0; j < outCount; ++j) {
        const std::int64_t at = j * step_;
        std::int64_t whole = at / ratePhases_;
        std::int64_t phase = (at % ratePhases_ * phases_ + ratePhases_ / 2) / ratePhases_;
        if (phase == phases_) {
            phase = 0;
            ++whole;
        }
        const float* kernelAt = &table_[static_cast<std::size_t>(phase * taps)];
        const float* x = &padded[static_cast<std::size_t>(whole + 1)];
        // Four sums side by side, each not waiting on the last.
        std::array<float, 4> sum{};
        for (int k = 0; k < taps; k += 4) {
            for (int m = 0; m < 4; ++m) {
                sum[static_cast<std::size_t>(m)] += kernelAt[k + m] * x[k + m];
            }
        }
        const double v = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        out[static_cast<std::size_t>(j)] =
            static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
}

Samples resample(const player::PcmSound& sound, int rate) {
    return Resampler(sound.sampleRate, rate)(sound.samples);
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
    auto resampler = std::find_if(resamplers_.begin(), resamplers_.end(), [&](const Resampler& r) {
        return r.from() == sound->sampleRate;
    });
    if (resampler == resamplers_.end()) {
        resampler = resamplers_.emplace(resamplers_.end(), sound->sampleRate, outputRate_);
    }
    auto prepared = std::make_shared<const Samples>((*resampler)(sound->samples));
    entries_.push_back(Entry{sound, prepared});
    return prepared;
}

}  // namespace mirtok::host::audio
