#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "sdl/audio/deferred_output.h"
#include "sdl/audio/sdl_sound_sink.h"
#include "sdl/audio/sound_output.h"

namespace mirtok::host::audio {
namespace {

using namespace std::chrono_literals;

// Waits, a few milliseconds at a time, for what a device running in real time will do.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 3000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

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
    std::optional<std::string> previous_ = [] {
        const char* v = std::getenv("SDL_AUDIODRIVER");
        return v ? std::optional<std::string>(v) : std::nullopt;
    }();
};

// The device thread's first open, to be waited for before a test looks at the device.
std::unique_ptr<SdlSoundSink> started(const SoundOutputOptions& options) {
    auto sink = std::make_unique<SdlSoundSink>(options);
    EXPECT_TRUE(eventually([&] { return !sink->starting(); }));
    EXPECT_FALSE(sink->unavailable());
    return sink;
}

class SdlSink : public AudioDriver {
  protected:
    void SetUp() override {
        use("dummy");
        // As the game's window keeps them: events outlive each start and stop of the audio.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        options.closeAfterSilence = 40ms;
        sink = started(options);
    }
    void TearDown() override {
        sink.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        AudioDriver::TearDown();
    }
    std::uint64_t framesOf(std::size_t samples) const {
        return static_cast<std::uint64_t>(static_cast<double>(samples) * sink->outputRate() /
                                          11025);
    }
    SoundOutputOptions options;
    std::unique_ptr<SdlSoundSink> sink;
};

TEST_F(SdlSink, OpensNoDeviceBeforeTheFirstSoundPlaysItThenClosesTheDeviceUntilTheNextSound) {
    const std::shared_ptr<const player::PcmSound> sound = tick();
    sink->prepare("humanmove", sound);
    EXPECT_GE(sink->outputRate(), 8000) << "the rate is known without a device";
    ASSERT_TRUE(eventually([&] { return !sink->sounding(); }));
    EXPECT_EQ(sink->devicesOpened(), 0) << "a stream while the sound is off wakes a headset";
    EXPECT_FALSE(sink->deviceOpen());
    const std::uint64_t frames = framesOf(267);

    sink->start("humanmove", sound);
    EXPECT_TRUE(sink->sounding()) << "as soon as it is started, before the device has mixed it";
    ASSERT_TRUE(eventually([&] { return !sink->sounding(); }));
    EXPECT_EQ(sink->devicesOpened(), 1);
    EXPECT_EQ(sink->bufferFrames(), 256);
    // Mixed whole, in buffers of the device's size.
    EXPECT_GE(sink->audibleFrames(), frames);
    EXPECT_LE(sink->audibleFrames(), frames + 256);
    ASSERT_TRUE(eventually([&] { return !sink->deviceOpen(); }));

    sink->start("humanmove", sound);
    EXPECT_TRUE(sink->sounding());
    ASSERT_TRUE(eventually([&] { return sink->audibleFrames() >= 2 * frames; }));
    ASSERT_TRUE(eventually([&] { return !sink->deviceOpen(); }));
    EXPECT_FALSE(sink->sounding());
    EXPECT_EQ(sink->devicesLost(), 0);
}

TEST_F(SdlSink, KeepsTheDeviceOpenWhileASoundPlays) {
    // Two seconds of sound against a closing time of 40 ms, looked at half a second in.
    sink->start("won", tick(22050));
    ASSERT_TRUE(eventually([&] { return sink->audibleFrames() >= framesOf(5512); }));
    EXPECT_TRUE(sink->deviceOpen());
    EXPECT_TRUE(sink->sounding());
    EXPECT_EQ(sink->devicesOpened(), 1) << "closed and opened again while it played";
}

// While the device opens and closes, every line another thread writes to stderr arrives:
// stderr is one for the whole process, so the sink must not point it elsewhere meanwhile.
TEST_F(SdlSink, LosesNothingThatAnotherThreadWritesToStderrWhileDevicesOpen) {
    sink.reset();
    options.closeAfterSilence = 5ms;
    ::testing::internal::CaptureStderr();
    sink = started(options);
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        constexpr std::string_view line = "a line of the game's\n";
        while (!done) {
            if (write(STDERR_FILENO, line.data(), line.size()) ==
                static_cast<ssize_t>(line.size())) {
                ++written;
            }
        }
    });
    for (int i = 0; i < 20; ++i) {
        sink->start("humanmove", tick());
        ASSERT_TRUE(eventually([&] { return !sink->sounding() && !sink->deviceOpen(); }));
    }
    done = true;
    writer.join();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sink->devicesOpened(), 20);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), written.load());
}

TEST_F(SdlSink, IgnoresASoundTheLibraryDoesNotHold) {
    sink->start("nothing", nullptr);
    sink->start("empty", std::make_shared<const player::PcmSound>());
    EXPECT_FALSE(sink->sounding());
}

// SDL raises this for a device that has gone away: unplugged, or its sound server restarted.
void removeDevice(std::uint32_t id) {
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = id;
    event.adevice.iscapture = 0;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST_F(SdlSink, ADeviceThatWentAwayIsClosedAndTheNextSoundOpensAnother) {
    sink->start("won", tick(22050));
    ASSERT_TRUE(eventually([&] { return sink->deviceOpen() && sink->audibleFrames() > 0; }));
    ::testing::internal::CaptureStderr();
    removeDevice(sink->deviceId() + 1);  // another device's going changes nothing
    removeDevice(sink->deviceId());
    ASSERT_TRUE(eventually([&] { return sink->devicesLost() == 1; }));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sink->deviceOpen());
    EXPECT_FALSE(sink->sounding()) << "what played on the lost device is gone with it";
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    const std::uint64_t before = sink->audibleFrames();
    sink->start("humanmove", tick());
    ASSERT_TRUE(eventually([&] { return sink->audibleFrames() >= before + framesOf(267); }));
    ASSERT_TRUE(eventually([&] { return !sink->deviceOpen(); }));
    EXPECT_EQ(sink->devicesLost(), 1);
}

// sdl2-compat names no device (0) when SDL 3's default device goes, the one ours was opened on.
TEST_F(SdlSink, ADeviceGoneUnnamedIsTakenForOurs) {
    sink->start("won", tick(22050));
    ASSERT_TRUE(eventually([&] { return sink->deviceOpen() && sink->audibleFrames() > 0; }));
    ::testing::internal::CaptureStderr();
    removeDevice(0);
    EXPECT_TRUE(eventually([&] { return sink->devicesLost() == 1; }));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sink->deviceOpen());
}

// A device gone while ours is closed, as when the sound server restarts under an idle game:
// SDL's audio, whose connection to the server may be what went, starts anew for the next sound.
TEST_F(SdlSink, ADeviceGoneWhileNoneIsOpenHasTheNextSoundStartSdlsAudioAnew) {
    sink->start("humanmove", tick());
    ASSERT_TRUE(eventually([&] { return sink->devicesOpened() == 1 && !sink->deviceOpen(); }));
    ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    removeDevice(0);
    EXPECT_TRUE(eventually([&] { return SDL_WasInit(SDL_INIT_AUDIO) == 0; }));
    const std::uint64_t before = sink->audibleFrames();
    sink->start("humanmove", tick());
    EXPECT_TRUE(eventually([&] { return sink->audibleFrames() >= before + framesOf(267); }));
    EXPECT_EQ(sink->devicesOpened(), 2);
    EXPECT_EQ(sink->devicesLost(), 0);
}

// Each sound starts about when the device closes after the previous one: before the close,
// while it closes, or just after. Every one is heard whole (ThreadSanitizer's preset runs
// this, and sees the threads meet).
TEST_F(SdlSink, SoundsStartedWhileTheDeviceClosesAreAllHeardWhole) {
    sink.reset();
    options.closeAfterSilence = 5ms;
    sink = started(options);
    const std::shared_ptr<const player::PcmSound> sound = tick();
    const std::uint64_t frames = framesOf(267);
    std::mt19937 random(7);
    constexpr int rounds = 60;
    for (int i = 0; i < rounds; ++i) {
        sink->start("humanmove", sound);
        ASSERT_TRUE(eventually([&] { return !sink->sounding(); }));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
    }
    ASSERT_TRUE(eventually([&] { return !sink->deviceOpen(); }));
    EXPECT_GE(sink->audibleFrames(), rounds * frames);
    EXPECT_LE(sink->audibleFrames(), rounds * (frames + 256));
}

// The same, while the device is reported gone from another thread now and then: no start
// is left waiting and nothing deadlocks.
TEST_F(SdlSink, SoundsStartedWhileTheDeviceGoesAwayNeverHang) {
    sink.reset();
    options.closeAfterSilence = 5ms;
    sink = started(options);
    std::atomic<bool> done{false};
    std::thread remover([&] {
        std::mt19937 random(11);
        while (!done) {
            removeDevice(sink->deviceId());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        }
    });
    std::mt19937 random(13);
    for (int i = 0; i < 60; ++i) {
        sink->start("humanmove", tick(random() % 600 + 1));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
    }
    EXPECT_TRUE(eventually([&] { return !sink->sounding(); }));
    done = true;
    remover.join();
    EXPECT_TRUE(eventually([&] { return !sink->deviceOpen(); }));
    EXPECT_GT(sink->devicesLost(), 0);
}

TEST_F(AudioDriver, AnUnknownDriverPlaysSilentlyAndSaysSoOnce) {
    use("nonexistent");
    ::testing::internal::CaptureStderr();
    std::unique_ptr<player::SoundSink> out = openSoundOutput();
    auto* sink = dynamic_cast<SdlSoundSink*>(out.get());
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(eventually([&] { return sink->unavailable(); }));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    out->start("humanmove", tick());
    EXPECT_FALSE(sink->sounding());
}

// A game started before its sound server: the driver exists but cannot start. It says so
// once, and a sound once the server is there is heard (here the server "comes up" as SDL's
// dummy driver, which the next start of SDL's audio takes).
TEST_F(AudioDriver, ASoundServerNotUpAtTheStartIsTriedAgainAtEachSound) {
    use("pipewire");
    setenv("PIPEWIRE_REMOTE", "mirtok-no-such-server", 1);
    ::testing::internal::CaptureStderr();
    SoundOutputOptions options;
    options.closeAfterSilence = 40ms;
    SdlSoundSink sink(options);
    ASSERT_TRUE(eventually([&] { return !sink.starting(); }));
    EXPECT_FALSE(sink.unavailable()) << "silent for good only without the driver";
    sink.start("humanmove", tick());
    ASSERT_TRUE(eventually([&] { return !sink.sounding(); }));
    EXPECT_EQ(sink.devicesOpened(), 0);

    use("dummy");
    sink.start("humanmove", tick());
    EXPECT_TRUE(eventually([&] { return sink.audibleFrames() >= 267; }));
    EXPECT_EQ(sink.devicesOpened(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// SDL's audio started on a driver that then cannot open a device (no sound server behind it,
// or one that restarted under it): the sound that finds this out starts SDL's audio anew,
// which chooses again (here the dummy driver, as a sound server that came up), and is heard
// itself rather than the next one.
TEST_F(AudioDriver, ASoundThatCannotOpenADeviceChoosesTheDriverAgainAndIsHeardAtOnce) {
    use("disk");
    setenv("SDL_DISKAUDIOFILE", "/nonexistent/mirtok/sound.raw", 1);
    ::testing::internal::CaptureStderr();
    SoundOutputOptions options;
    options.closeAfterSilence = 40ms;
    SdlSoundSink sink(options);
    ASSERT_TRUE(eventually([&] { return !sink.starting(); }));
    ASSERT_FALSE(sink.unavailable());

    // A hint, not the environment, which SDL 3 under sdl2-compat reads once.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    sink.start("humanmove", tick());
    EXPECT_TRUE(eventually([&] { return sink.audibleFrames() >= 267; }));
    EXPECT_EQ(sink.devicesOpened(), 1);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    unsetenv("SDL_DISKAUDIOFILE");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "") << "nothing went unheard";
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

class Deferred : public AudioDriver {};

TEST_F(Deferred, OpensOnlyWhenAskedOrWhenASoundStarts) {
    use("dummy");
    {
        DeferredSoundOutput early;
        EXPECT_FALSE(early.opened()) << "nothing opened while the window comes up";
        early.prepare("humanmove", tick());
        early.open();
        EXPECT_TRUE(early.opened());
    }

    DeferredSoundOutput late;
    late.start("humanmove", tick());
    EXPECT_TRUE(late.opened()) << "a press before the window is up is still heard";
}

}  // namespace
}  // namespace mirtok::host::audio
