#include "host/audio/sound_bank.h"

#include <algorithm>
#include <array>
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
    // Below the lower of the two Nyquist frequencies, with room for the filter's slope.
    const double cutoff = 0.92 * std::min(1.0, static_cast<double>(to) / from);
    table_.resize(static_cast<std::size_t>(phases_ * 2 * halfTaps));
    for (std::int64_t p = 0; p < phases_; ++p) {
        const double frac = static_cast<double>(p) / static_cast<double>(phases_);
        for (int k = 0; k < 2 * halfTaps; ++k) {
            table_[static_cast<std::size_t>(p * 2 * halfTaps + k)] =
                static_cast<float>(kernel(frac - (k - halfTaps + 1), cutoff));
        }
    }
}

Samples Resampler::operator()(const Samples& in) const {
    if (table_.empty() || in.empty()) {
        return in;
    }
    // Silence around the sound, so that no tap needs a bounds check.
    const auto n = static_cast<std::int64_t>(in.size());
    std::vector<float> padded(static_cast<std::size_t>(n + 2 * halfTaps + 1));
    std::copy(in.begin(), in.end(), padded.begin() + halfTaps);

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
        const float* taps = &table_[static_cast<std::size_t>(phase * 2 * halfTaps)];
        const float* x = &padded[static_cast<std::size_t>(whole + 1)];
        // Four sums side by side, each not waiting on the last.
        std::array<float, 4> sum{};
        for (int k = 0; k < 2 * halfTaps; k += 4) {
            for (int m = 0; m < 4; ++m) {
                sum[static_cast<std::size_t>(m)] += taps[k + m] * x[k + m];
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
