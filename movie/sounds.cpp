// The four event sounds, built from a few sine partials under smooth envelopes. Every sound
// starts and ends on silence through raised-cosine edges (no click at either end), carries no
// DC offset and peaks well below full scale, so that two or three of them can overlap in the
// mixer without clipping.

#include "movie/sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>

namespace mirtok::movie {
namespace {

using Signal = std::vector<double>;
using Curve = std::function<double(double)>;  // of seconds since the tone began

constexpr double rate = soundSampleRate;
constexpr double pi = std::numbers::pi;
// Partials above this would fold back below the Nyquist frequency as harsh aliases.
constexpr double highestPartial = 0.45 * rate;

std::size_t samplesAt(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

// Adds a tone from `start` for `length` samples: harmonic partials of a pitch that may glide,
// under an envelope. The phase is accumulated, so a glide never jumps.
void addTone(Signal& s, std::size_t start, std::size_t length, const Curve& pitch,
             std::initializer_list<double> partials, const Curve& envelope) {
    double phase = 0;
    const std::size_t end = std::min(s.size(), start + length);
    for (std::size_t i = start; i < end; ++i) {
        const double t = static_cast<double>(i - start) / rate;
        const double f = pitch(t);
        double v = 0;
        int k = 1;
        for (const double amplitude : partials) {
            if (k * f < highestPartial) {
                v += amplitude * std::sin(k * phase);
            }
            ++k;
        }
        s[i] += envelope(t) * v;
        phase = std::fmod(phase + 2 * pi * f / rate, 2 * pi);
    }
}

// A rise that reaches about 95 % after three time constants, and a decay.
double rise(double t, double tau) {
    return 1 - std::exp(-t / tau);
}
double decay(double t, double tau) {
    return std::exp(-t / tau);
}
Curve steady(double hz) {
    return [hz](double) { return hz; };
}

// Raised-cosine ramps over the first `in` and the last `out` samples: both end samples are 0.
void fadeEdges(Signal& s, std::size_t in, std::size_t out) {
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < std::min(in, n); ++i) {
        s[i] *= 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / static_cast<double>(in));
    }
    for (std::size_t i = 0; i < std::min(out, n); ++i) {
        s[n - 1 - i] *=
            0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / static_cast<double>(out));
    }
}

// Takes out the mean under a Hann window, which is 0 at both ends, so the edges stay silent.
void removeOffset(Signal& s) {
    const std::size_t n = s.size();
    double sum = 0;
    double windowSum = 0;
    Signal window(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = std::sin(pi * static_cast<double>(i) / static_cast<double>(n - 1));
        window[i] = w * w;
        windowSum += window[i];
        sum += s[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        s[i] -= window[i] * sum / windowSum;
    }
}

// Scales to a peak of `level` of full scale and rounds to 16 bits.
std::shared_ptr<const player::PcmSound> finish(Signal s, double level) {
    removeOffset(s);
    double peak = 0;
    for (const double v : s) {
        peak = std::max(peak, std::abs(v));
    }
    auto sound = std::make_shared<player::PcmSound>();
    sound->sampleRate = soundSampleRate;
    sound->samples.reserve(s.size());
    const double gain = peak > 0 ? level * 32767 / peak : 0;
    for (const double v : s) {
        sound->samples.push_back(
            static_cast<std::int16_t>(std::clamp(std::lround(v * gain), -32767L, 32767L)));
    }
    return sound;
}

// A short wooden tick: a bright click that drops in pitch over a few milliseconds, on a soft
// body tone.
std::shared_ptr<const player::PcmSound> humanMove(std::size_t n) {
    Signal s(n);
    addTone(
        s, 0, n, [](double t) { return 1500 + 900 * decay(t, 0.004); }, {1, 0.3},
        [](double t) { return rise(t, 0.0006) * decay(t, 0.005); });
    addTone(s, 0, n, steady(740), {1},
            [](double t) { return 0.5 * rise(t, 0.001) * decay(t, 0.009); });
    fadeEdges(s, 6, 60);
    return finish(std::move(s), 0.45);
}

// A rounder, quieter blip, like a soft mallet: the fundamental rings, its fourth partial
// fades fast.
std::shared_ptr<const player::PcmSound> compMove(std::size_t n) {
    Signal s(n);
    addTone(s, 0, n, steady(659.26), {1, 0.1},
            [](double t) { return rise(t, 0.003) * decay(t, 0.09); });
    addTone(s, 0, n, steady(4 * 659.26), {1},
            [](double t) { return 0.25 * rise(t, 0.001) * decay(t, 0.015); });
    fadeEdges(s, 30, samplesAt(0.15));
    return finish(std::move(s), 0.32);
}

// C5 E5 G5 in quick steps, then C6 held over E5 and G5 with a late, gentle vibrato.
std::shared_ptr<const player::PcmSound> won(std::size_t n) {
    Signal s(n);
    constexpr double step = 0.13;
    constexpr double release = 0.025;
    const auto brass = {1.0, 0.55, 0.35, 0.2, 0.12, 0.07};
    const auto note = [](double length) {
        return [length](double t) {
            const double tail = length - t;
            const double off = tail < release ? 0.5 - 0.5 * std::cos(pi * tail / release) : 1;
            return rise(t, 0.008) * (0.75 + 0.25 * decay(t, 0.06)) * off;
        };
    };
    const double c5 = 523.25;
    const double e5 = 659.26;
    const double g5 = 783.99;
    const double c6 = 1046.5;
    int i = 0;
    for (const double f : {c5, e5, g5}) {
        addTone(s, samplesAt(step * i++), samplesAt(step), steady(f), brass, note(step));
    }
    const std::size_t held = samplesAt(3 * step);
    const double heldLength = static_cast<double>(n - held) / rate;
    const auto vibrato = [](double hz) {
        return [hz](double t) {
            const double depth = 0.004 * rise(std::max(0.0, t - 0.35), 0.3);
            return hz * (1 + depth * std::sin(2 * pi * 5.5 * t));
        };
    };
    const auto sustained = [heldLength, note](double level) {
        return [heldLength, note, level](double t) {
            return level * note(heldLength)(t) * decay(t, 1.4);
        };
    };
    addTone(s, held, n - held, vibrato(c6), brass, sustained(1.0));
    addTone(s, held, n - held, vibrato(g5), {1.0, 0.4, 0.2}, sustained(0.45));
    addTone(s, held, n - held, vibrato(e5), {1.0, 0.4, 0.2}, sustained(0.35));
    fadeEdges(s, 20, samplesAt(0.45));
    return finish(std::move(s), 0.5);
}

// A short tone that slides down an octave, C5 to C4.
std::shared_ptr<const player::PcmSound> lost(std::size_t n) {
    Signal s(n);
    const double length = static_cast<double>(n) / rate;
    addTone(
        s, 0, n, [length](double t) { return 523.25 * std::exp2(-t / length); }, {1, 0.35, 0.15},
        [](double t) { return rise(t, 0.004); });
    fadeEdges(s, 40, samplesAt(0.05));
    return finish(std::move(s), 0.45);
}

}  // namespace

std::vector<LibrarySound> composeSounds() {
    // The sounds' lengths are part of their design: 0.024 s, 0.403 s, 1.881 s and 0.152 s at
    // the movie's rate; each synthesis fits its sound into its length.
    constexpr std::size_t humanMoveSamples = 267;
    constexpr std::size_t compMoveSamples = 4446;
    constexpr std::size_t wonSamples = 20736;
    constexpr std::size_t lostSamples = 1675;
    return {
        {"humanmove", humanMove(humanMoveSamples)},
        {"compmove", compMove(compMoveSamples)},
        {"won", won(wonSamples)},
        {"lost", lost(lostSamples)},
    };
}

void registerSounds(player::Player& player) {
    // Composed once per program: the samples never change, and every game shares them.
    static const std::vector<LibrarySound> sounds = composeSounds();
    for (const LibrarySound& s : sounds) {
        player.registerSound(s.exportName, s.sound);
    }
}

}  // namespace mirtok::movie
