/*
 * Runs the sound outputs against SDL's dummy audio driver, and once against a driver name SDL does
 * not have. The driver is picked through the process-wide SDL_AUDIODRIVER, so the fixtures set it
 * before opening an output and put it back afterwards. Playing and closing happen in real time, so
 * the tests poll for the end of a sound or the closing of the device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "host/audio/deferred_output.h"
#include "host/audio/sdl_sound_sink.h"
#include "host/audio/sound_output.h"

namespace mirtok::host::audio {
namespace {

using namespace std::chrono_literals;

// Waits, a few milliseconds at a time, for what a device running in real time will do.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    // The steady clock keeps the limit true if the wall clock is changed. The condition is tested
    // before the deadline, so it gets at least one look.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The default 267 samples last about 24 ms at 11025 Hz, the source rate the tests reckon with;
// 22050 samples last two seconds. The samples swing between -8000 and 8000, so no stretch of them
// is silence.
std::shared_ptr<const player::PcmSound> tick(std::size_t n = 267) {
    auto s = std::make_shared<player::PcmSound>();
    for (std::size_t i = 0; i < n; ++i) {
        s->samples.push_back(static_cast<std::int16_t>(i % 2 ? 8000 : -8000));
    }
    return s;
}

class AudioDriver : public ::testing::Test {
  protected:
    void use(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    void TearDown() override {
        if (previous_) {
            setenv("SDL_AUDIODRIVER", previous_->c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }

  private:
    // Read while the fixture is constructed, before SetUp or a test body can call use(). The text
    // is copied because setenv may invalidate getenv's pointer, and an unset variable stays apart
    // from an empty one so TearDown can unset it again.
    std::optional<std::string> previous_ = [] {
        const char* v = std::getenv("SDL_AUDIODRIVER");
        return v ? std::optional<std::string>(v) : std::nullopt;
    }();
};

class SdlSink : public AudioDriver {
  protected:
    void SetUp() override {
        use("dummy");
        SoundOutputOptions options;
        // Short enough for the closing to be seen well within the three seconds eventually()
        // allows.
        options.closeAfterSilence = 40ms;
        std::string why;
        sink = SdlSoundSink::open(options, why);
        ASSERT_NE(sink, nullptr) << why;
    }
    void TearDown() override {
        // The sink goes before the base class restores the variable, so the device is closed while
        // its own driver is still the one named.
        sink.reset();
        AudioDriver::TearDown();
    }
    std::unique_ptr<SdlSoundSink> sink;
};

TEST_F(SdlSink, PlaysASoundGoesQuietThenClosesTheDeviceUntilTheNextSound) {
    EXPECT_FALSE(sink->deviceOpen()) << "proved at start-up, then closed until a sound starts";
    EXPECT_GE(sink->outputRate(), 8000);
    EXPECT_EQ(sink->bufferFrames(), 256);
    // The length of the sound at the device's rate: at 44100 Hz, 267 samples become 1068 frames.
    const auto frames = static_cast<std::uint64_t>(267.0 * sink->outputRate() / 11025);

    const std::shared_ptr<const player::PcmSound> sound = tick();
    sink->start("humanmove", sound);
    EXPECT_TRUE(sink->deviceOpen());
    EXPECT_TRUE(sink->sounding()) << "as soon as it is started, before the device has mixed it";
    ASSERT_TRUE(eventually([&] { return !sink->sounding(); }));
    // Mixed whole, in buffers of the device's size.
    EXPECT_GE(sink->audibleFrames(), frames);
    // The last buffer may be only partly filled by the sound. With 1068 frames, five buffers of
    // 256 make 1280, within the limit of 1324.
    EXPECT_LE(sink->audibleFrames(), frames + 256);
    ASSERT_TRUE(eventually([&] { return !sink->deviceOpen(); }));

    sink->start("humanmove", sound);
    EXPECT_TRUE(sink->deviceOpen());
    EXPECT_TRUE(sink->sounding());
    // The count carries on across the closing and reopening, so the second play is awaited at
    // twice the frames of one.
    ASSERT_TRUE(eventually([&] { return sink->audibleFrames() >= 2 * frames; }));
    ASSERT_TRUE(eventually([&] { return !sink->deviceOpen(); }));
    EXPECT_FALSE(sink->sounding());
}

TEST_F(SdlSink, KeepsTheDeviceOpenWhileASoundPlays) {
    // Two seconds of sound against a closing time of 40 ms.
    sink->start("won", tick(22050));
    // Five times the closing time but a tenth of the sound, so a device that closed by time since
    // the start would be caught here.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(sink->deviceOpen());
    EXPECT_TRUE(sink->sounding());
}

TEST_F(SdlSink, IgnoresASoundTheLibraryDoesNotHold) {
    sink->start("nothing", nullptr);
    sink->start("empty", std::make_shared<const player::PcmSound>());
    EXPECT_FALSE(sink->sounding());
}

TEST_F(AudioDriver, AnUnknownDriverPlaysSilentlyAndSaysSoOnce) {
    use("nonexistent");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<player::SoundSink> out = openSoundOutput();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(out, nullptr);
    // A failed opening still yields a usable object: callers get a silent sink and can start
    // sounds without testing for null.
    EXPECT_NE(dynamic_cast<player::SilentSink*>(out.get()), nullptr);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    out->start("humanmove", tick());
    EXPECT_FALSE(out->sounding());
}

TEST_F(AudioDriver, TheDummyDriverGivesARealOutput) {
    use("dummy");
    std::unique_ptr<player::SoundSink> out = openSoundOutput();
    EXPECT_NE(dynamic_cast<SdlSoundSink*>(out.get()), nullptr);
}

}  // namespace
}  // namespace mirtok::host::audio

namespace mirtok::host::audio {
namespace {

// Adds nothing but a suite name of its own; restoring the driver variable is inherited.
class Deferred : public AudioDriver {};

TEST_F(Deferred, OpensOnlyWhenAskedOrWhenASoundStarts) {
    use("dummy");
    DeferredSoundOutput early;
    EXPECT_FALSE(early.opened()) << "nothing opened while the window comes up";
    early.prepare("humanmove", tick());
    early.open();
    // Asked without waiting, so open() must have done its work by the time it returns.
    EXPECT_TRUE(early.opened());

    DeferredSoundOutput late;
    EXPECT_FALSE(late.sounding());
    late.start("humanmove", tick());
    EXPECT_TRUE(late.opened()) << "a press before the window is up is still heard";
    EXPECT_TRUE(late.sounding());
}

}  // namespace
}  // namespace mirtok::host::audio
