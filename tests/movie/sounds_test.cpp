#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>

#include "movie/sounds.h"

namespace mirtok::movie {
namespace {

constexpr double fullScale = 32767;

struct Expected {
    const char* exportName;
    std::size_t samples;
    std::uint64_t checksum;  // of the samples; see pcmChecksum
};
constexpr Expected expected[] = {{"humanmove", 267, 0x1cb3bf2d16c6df0c},
                                 {"compmove", 4446, 0x610a6c64b59c1599},
                                 {"won", 20736, 0x41deaec22b4847cf},
                                 {"lost", 1675, 0x30a9be846650d7b3}};

// FNV-1a over each sample's two bytes, low byte first, so that it reads the same anywhere.
std::uint64_t pcmChecksum(const std::vector<std::int16_t>& pcm) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::int16_t sample : pcm) {
        const unsigned bits = static_cast<std::uint16_t>(sample);
        for (const unsigned byte : {bits & 0xffu, bits >> 8u}) {
            hash = (hash ^ byte) * 0x100000001b3u;
        }
    }
    return hash;
}

TEST(Sounds, EachHasItsLengthAndLevelsFitForTheMixer) {
    const std::vector<LibrarySound> sounds = composeSounds();
    ASSERT_EQ(sounds.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.exportName);
        const auto it = std::find_if(sounds.begin(), sounds.end(), [&](const LibrarySound& s) {
            return s.exportName == e.exportName;
        });
        ASSERT_NE(it, sounds.end());
        ASSERT_NE(it->sound, nullptr);
        const std::vector<std::int16_t>& pcm = it->sound->samples;
        EXPECT_EQ(it->sound->sampleRate, 11025);
        ASSERT_EQ(pcm.size(), e.samples);

        // Starting or stopping on a non-zero sample clicks.
        EXPECT_LE(std::abs(pcm.front()), 0.005 * fullScale);
        EXPECT_LE(std::abs(pcm.back()), 0.005 * fullScale);
        int peak = 0;
        for (const std::int16_t v : pcm) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        EXPECT_GT(peak, 0.1 * fullScale) << "all but silent";
        EXPECT_LT(peak, 0.7 * fullScale) << "no headroom left for overlapping sounds";
        const double mean =
            std::accumulate(pcm.begin(), pcm.end(), 0.0) / static_cast<double>(pcm.size());
        EXPECT_LT(std::abs(mean), 0.001 * fullScale) << "DC offset";
    }
}

// The samples are pinned: a change of the synthesis, the compiler or the maths library that
// alters what a player hears shows here. Update a checksum deliberately, never to make this
// pass.
TEST(Sounds, SamplesMatchTheirPinnedChecksums) {
    const std::vector<LibrarySound> sounds = composeSounds();
    ASSERT_EQ(sounds.size(), std::size(expected));
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].exportName, expected[i].exportName);
        EXPECT_EQ(pcmChecksum(sounds[i].sound->samples), expected[i].checksum)
            << std::hex << sounds[i].exportName << ": 0x" << pcmChecksum(sounds[i].sound->samples);
    }
}

// Keeps what it is handed, so the test can see which samples a start delivered.
class CapturingSink final : public player::SoundSink {
  public:
    void start(std::string_view exportName,
               std::shared_ptr<const player::PcmSound> sound) override {
        started[std::string(exportName)] = std::move(sound);
    }
    std::map<std::string, std::shared_ptr<const player::PcmSound>> started;
};

TEST(Sounds, ThePlayerStartsThemByExportName) {
    player::ManualClock clock;
    player::SeededRandom random{1};
    CapturingSink sink;
    player::MemoryStore store;
    player::RecordingUrlOpener urls;
    player::Player player({clock, random, sink, store, urls}, 1);
    registerSounds(player);
    for (const Expected& e : expected) {
        player.startSound(e.exportName);
        ASSERT_NE(sink.started[e.exportName], nullptr) << e.exportName;
        EXPECT_EQ(sink.started[e.exportName]->samples.size(), e.samples) << e.exportName;
    }
}

}  // namespace
}  // namespace mirtok::movie
