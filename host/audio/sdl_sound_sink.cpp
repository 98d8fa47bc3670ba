#include "host/audio/sdl_sound_sink.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <span>
#include <system_error>

namespace mirtok::host::audio {
namespace {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The default device's own rate, so that SDL need not convert; 48 kHz when it will not say.
int preferredRate() {
    SDL_AudioSpec device{};
    if (SDL_GetDefaultAudioInfo(nullptr, &device, 0) == 0 && device.freq >= 8000 &&
        device.freq <= 192000) {
        return device.freq;
    }
    return 48000;
}

// ALSA's library writes a screenful to stderr on a machine without a sound card; SDL's own
// reason, which we print, says it in one line. Only the device calls run under this.
class QuietStderr {
  public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};

}  // namespace

std::unique_ptr<SdlSoundSink> SdlSoundSink::open(const SoundOutputOptions& options,
                                                 std::string& why) {
    bool started = false;
    {
        const QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started) {
        why = SDL_GetError();
        return nullptr;
    }
    // From here the sink's destructor quits the subsystem again.
    std::unique_ptr<SdlSoundSink> sink(new SdlSoundSink(options));
    {
        const std::lock_guard lock(sink->mutex_);
        if (!sink->openDevice(why)) {
            return nullptr;
        }
        // Opened only to prove that it works and to learn its rate: closed again at once, so
        // that a game that makes no sound (sound is off at first) costs no CPU from the start.
        sink->closeDevice();
    }
    // The watch sees the device gone and returns; the next open must not wait for it.
    sink->wake_.notify_all();
    sink->watch_.join();
    return sink;
}

SdlSoundSink::SdlSoundSink(const SoundOutputOptions& options) : options_(options) {}

SdlSoundSink::~SdlSoundSink() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watch_.joinable()) {
        watch_.join();
    }
    {
        const std::lock_guard lock(mutex_);
        if (device_ != 0) {
            closeDevice();
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSoundSink::openDevice(std::string& why) {
    const QuietStderr quiet;
    SDL_AudioSpec want{};
    want.freq = rate_ != 0 ? rate_ : preferredRate();
    want.format = AUDIO_S16SYS;
    want.channels = 1;  // SDL spreads mono over the device's channels
    want.samples = static_cast<Uint16>(std::clamp(options_.bufferFrames, 64, 8192));
    want.callback = &SdlSoundSink::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        why = SDL_GetError();
        return false;
    }
    device_ = device;
    rate_ = have.freq;
    bufferFrames_ = have.samples;
    if (!bank_ || bank_->outputRate() != rate_) {
        bank_ = std::make_unique<SoundBank>(rate_);
    }
    lastAudibleNs_ = nowNs();
    SDL_PauseAudioDevice(device_, 0);
    // The previous watch closed the device and has returned, or is about to.
    if (watch_.joinable()) {
        watch_.join();
    }
    try {
        watch_ = std::thread([this] { watchForSilence(); });
    } catch (const std::system_error& e) {
        // Without its watch the device would never close again.
        closeDevice();
        why = e.what();
        return false;
    }
    return true;
}

void SdlSoundSink::closeDevice() {
    // Waits for the audio thread to end; the callback never takes `mutex_`.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    mixer_ = Mixer{};
    audible_ = false;
}

void SdlSoundSink::prepare(std::string_view, const std::shared_ptr<const player::PcmSound>& sound) {
    const std::lock_guard lock(mutex_);
    if (!bank_ || !sound || sound->samples.empty()) {
        return;
    }
    try {
        bank_->prepare(sound);
    } catch (const std::bad_alloc&) {
        // Left for its first start to try again.
    }
}

void SdlSoundSink::start(std::string_view, std::shared_ptr<const player::PcmSound> sound) {
    if (!sound || sound->samples.empty()) {
        return;
    }
    const std::lock_guard lock(mutex_);
    // A sound that cannot be played is let go: the game goes on without it.
    std::string why;
    std::shared_ptr<const Samples> prepared;
    try {
        if (device_ != 0 || openDevice(why)) {
            prepared = bank_->prepare(sound);
        }
    } catch (const std::bad_alloc& e) {
        why = e.what();
    }
    if (!prepared) {
        if (!reportedFailure_) {
            std::fprintf(stderr, "mirtok-calculator: sound lost: %s\n", why.c_str());
            reportedFailure_ = true;
        }
        return;
    }
    SDL_LockAudioDevice(device_);
    try {
        mixer_.start(std::move(prepared));
    } catch (const std::bad_alloc&) {
        // One voice too many for the memory left: this sound is not heard.
    }
    audible_ = !mixer_.silent();
    lastAudibleNs_ = nowNs();
    SDL_UnlockAudioDevice(device_);
}

void SdlSoundSink::fill(void* self, std::uint8_t* stream, int bytes) {
    auto& sink = *static_cast<SdlSoundSink*>(self);
    const std::span out(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    const bool playing = !sink.mixer_.silent();
    sink.mixer_.mix(out);
    if (playing) {
        sink.audibleFrames_ += out.size();
        sink.lastAudibleNs_ = nowNs();
    }
    sink.audible_ = !sink.mixer_.silent();
}

void SdlSoundSink::watchForSilence() {
    const auto timeout = options_.closeAfterSilence;
    const auto interval =
        std::clamp(timeout / 4, std::chrono::milliseconds(5), std::chrono::milliseconds(250));
    std::unique_lock lock(mutex_);
    while (!stopping_ && device_ != 0) {
        wake_.wait_for(lock, interval);
        if (stopping_ || device_ == 0) {
            return;
        }
        SDL_LockAudioDevice(device_);
        const bool quiet = mixer_.silent() && nowNs() - lastAudibleNs_.load() >=
                                                  std::chrono::nanoseconds(timeout).count();
        SDL_UnlockAudioDevice(device_);
        if (quiet) {
            closeDevice();
            return;
        }
    }
}

bool SdlSoundSink::deviceOpen() const {
    const std::lock_guard lock(mutex_);
    return device_ != 0;
}

int SdlSoundSink::outputRate() const {
    const std::lock_guard lock(mutex_);
    return rate_;
}

int SdlSoundSink::bufferFrames() const {
    const std::lock_guard lock(mutex_);
    return bufferFrames_;
}

std::unique_ptr<player::SoundSink> openSoundOutput(const SoundOutputOptions& options) {
    std::string why;
    try {
        if (std::unique_ptr<SdlSoundSink> sink = SdlSoundSink::open(options, why)) {
            return sink;
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    std::fprintf(stderr, "mirtok-calculator: playing without sound: %s\n", why.c_str());
    return std::make_unique<player::SilentSink>();
}

}  // namespace mirtok::host::audio
