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
};
constexpr Expected expected[] = {
    {"humanmove", 267}, {"compmove", 4446}, {"won", 20736}, {"lost", 1675}};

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

TEST(Sounds, AreTheSameOnEveryRun) {
    const std::vector<LibrarySound> a = composeSounds();
    const std::vector<LibrarySound> b = composeSounds();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].sound->samples, b[i].sound->samples) << a[i].exportName;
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
