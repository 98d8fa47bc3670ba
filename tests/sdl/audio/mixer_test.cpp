/*
 * Feeds small made-up signals through the mixer, the resampler and the sound bank and checks the
 * samples that come out, with no audio device. The mixer tests start sounds, pull buffers through
 * the local mix helper and compare them exactly; each pull moves the playing sounds on, so the
 * order of calls is part of what is tested. The resampler tests use sine tones and measure length,
 * zero crossings, peak and remaining energy instead, since filtered samples can't be predicted one
 * by one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "sdl/audio/mixer.h"
#include "sdl/audio/sound_bank.h"

namespace mirtok::host::audio {
namespace {

std::shared_ptr<const Samples> constant(std::size_t n, std::int16_t v) {
    return std::make_shared<const Samples>(n, v);
}

// Counts up from 1, so a sample's value tells its place in the sound and can't be mistaken for
// silence. Beyond 32767 samples the values would no longer fit.
std::shared_ptr<const Samples> ramp(std::size_t n) {
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::int16_t>(i + 1);
    }
    return std::make_shared<const Samples>(std::move(s));
}

Samples mix(Mixer& m, std::size_t n) {
    // The nonzero filler exposes a mix that adds to the buffer or leaves part of it unwritten.
    Samples out(n, 12345);
    m.mix(out);
    return out;
}

TEST(Mixer, PlaysEachSoundOnceThenFallsSilent) {
    Mixer m;
    EXPECT_TRUE(m.silent());
    EXPECT_EQ(mix(m, 4), Samples(4, 0)) << "silence, not what the buffer held";
    m.start(ramp(5));
    EXPECT_FALSE(m.silent());
    EXPECT_EQ(mix(m, 3), (Samples{1, 2, 3}));
    EXPECT_EQ(mix(m, 4), (Samples{4, 5, 0, 0}));
    EXPECT_TRUE(m.silent());
    EXPECT_EQ(mix(m, 2), (Samples{0, 0}));
}

TEST(Mixer, ASoundStartedLaterAddsToOneAlreadyPlayingWithoutCuttingIt) {
    Mixer m;
    m.start(ramp(6));
    EXPECT_EQ(mix(m, 2), (Samples{1, 2}));
    m.start(constant(2, 100));
    m.start(constant(2, 100));  // the same sound twice sounds twice
    EXPECT_EQ(m.voiceCount(), 3u);
    // The ramp has 3, 4, 5, 6 left: 3 + 100 + 100 = 203, then 204, then the ramp alone, then
    // silence.
    EXPECT_EQ(mix(m, 5), (Samples{203, 204, 5, 6, 0}));
    EXPECT_TRUE(m.silent());
}

// The silence a fresh stream starts with, so that its first buffer, which a sound server
// may let pass before the stream is linked, carries none of the sound.
TEST(Mixer, ASoundAskedToWaitStartsAfterThatMuchSilence) {
    Mixer m;
    m.start(ramp(3), 2);
    m.start(constant(2, 100));
    EXPECT_FALSE(m.silent()) << "a waiting sound is still to be heard";
    // The wait of 2 puts the ramp's first sample at index 2, just as the two samples of 100 end.
    EXPECT_EQ(mix(m, 3), (Samples{100, 100, 1}));
    EXPECT_EQ(mix(m, 3), (Samples{2, 3, 0}));
    EXPECT_TRUE(m.silent());

    Mixer longer;  // longer than a block
    longer.start(constant(1, 7), 600);
    Samples expected(601, 0);
    expected[600] = 7;
    EXPECT_EQ(mix(longer, 601), expected);
    EXPECT_TRUE(longer.silent());
}

TEST(Mixer, SaturatesInsteadOfWrappingAround) {
    Mixer m;
    m.start(constant(3, 30000));
    m.start(constant(3, 30000));
    m.start(constant(1, -32768));
    m.start(constant(1, -32768));
    // 30000 + 30000 - 32768 - 32768 = -5536 is in range and must come out exact. Clamping after
    // each addition would give -32768 instead, so the limit belongs on the finished sum.
    EXPECT_EQ(mix(m, 1), (Samples{-5536}));
    EXPECT_EQ(mix(m, 1), (Samples{32767}));

    Mixer low;
    low.start(constant(1, -30000));
    low.start(constant(1, -30000));
    EXPECT_EQ(mix(low, 1), (Samples{-32768}));
}

TEST(Mixer, MixesABufferLongerThanItsBlock) {
    Mixer m;
    m.start(ramp(3000));
    const Samples out = mix(m, 3001);
    EXPECT_EQ(out, [] {
        Samples s = *ramp(3000);
        s.push_back(0);
        return s;
    }());
}

TEST(Mixer, IgnoresANullOrEmptySound) {
    Mixer m;
    m.start(nullptr);
    m.start(std::make_shared<const Samples>());
    EXPECT_TRUE(m.silent());
}

player::PcmSound tone(double hz, std::size_t n, double level = 10000, int rate = 11025) {
    player::PcmSound s;
    s.sampleRate = rate;
    for (std::size_t i = 0; i < n; ++i) {
        s.samples.push_back(static_cast<std::int16_t>(std::lround(
            level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / s.sampleRate))));
    }
    return s;
}

// Counts one per cycle. A sample of exactly 0 counts as risen, so a crossing that lands on zero is
// neither missed nor counted twice.
int risingZeroCrossings(const Samples& s) {
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        n += s[i - 1] < 0 && s[i] >= 0;
    }
    return n;
}

TEST(Resample, KeepsLengthPitchAndLevelAtTheDeviceRates) {
    struct Case {
        int rate;
        std::size_t in;
        std::size_t out;
    };
    // The output length is in * rate / 11025 without its fraction: 267 * 48000 / 11025 = 1162.4
    // gives 1162.
    for (const Case c : {Case{44100, 267, 1068}, Case{48000, 267, 1162}, Case{48000, 20736, 90279},
                         Case{22050, 1675, 3350}, Case{8000, 4446, 3226}}) {
        SCOPED_TRACE(c.rate);
        // 441 Hz: a whole number of cycles at every rate above.
        const player::PcmSound in = tone(441, c.in);
        const Samples out = resample(in, c.rate);
        EXPECT_EQ(out.size(), c.out);
        EXPECT_NEAR(risingZeroCrossings(out), risingZeroCrossings(in.samples), 1);
        int peak = 0;
        // Only the middle half is measured, away from the edges where the tone begins and ends
        // abruptly.
        for (std::size_t i = out.size() / 4; i < 3 * out.size() / 4; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(out[i])));
        }
        EXPECT_NEAR(peak, 10000, 150);
    }
}

// Covers from up to but not including to, which must be the larger, or the division is by zero.
double rms(const Samples& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(Resample, GoingDownInRateKeepsTonesAboveTheNewNyquistFrequencyOut) {
    struct Case {
        int from;
        int to;
        double hz;  // above to / 2, below from / 2
    };
    // Without filtering these tones would fold back into the audible range: 4500 Hz taken at 8000
    // would be heard as 3500 Hz.
    for (const Case c :
         {Case{11025, 8000, 4500}, Case{11025, 8000, 5400}, Case{44100, 22050, 12000},
          Case{48000, 22050, 16000}, Case{48000, 8000, 6000}, Case{48000, 8000, 15000}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + ", " +
                     std::to_string(c.hz) + " Hz");
        const player::PcmSound in = tone(c.hz, static_cast<std::size_t>(c.from) / 4, 10000, c.from);
        const Samples out = resample(in, c.to);
        // Away from the ends, where the tone starts and stops abruptly.
        const double left = rms(out, out.size() / 4, 3 * out.size() / 4);
        // A sine of peak 10000 has an RMS of about 7071, so -40 dB allows about 71. Complete
        // silence gives minus infinity, which passes too.
        EXPECT_LT(20 * std::log10(left / (10000 / std::sqrt(2.0))), -40) << "dB of the tone left";
    }
}

TEST(Resample, LeavesASoundAtTheSameRateAsItIs) {
    const player::PcmSound in = tone(441, 100);
    EXPECT_EQ(resample(in, 11025), in.samples);
}

TEST(SoundBank, ResamplesEachSoundOnce) {
    SoundBank bank(48000);
    const auto a = std::make_shared<const player::PcmSound>(tone(441, 267));
    const auto b = std::make_shared<const player::PcmSound>(tone(882, 267));
    const std::shared_ptr<const Samples> first = bank.prepare(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 1162u);
    // Compares pointers, not contents: the second request must return the very same samples. The
    // other tone has the same length, so length alone can't tell sounds apart.
    EXPECT_EQ(bank.prepare(a), first);
    EXPECT_NE(bank.prepare(b), first);
    EXPECT_EQ(bank.prepare(nullptr), nullptr);
}

}  // namespace
}  // namespace mirtok::host::audio
