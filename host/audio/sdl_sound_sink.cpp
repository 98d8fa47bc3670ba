#include "host/audio/sdl_sound_sink.h"

#include <SDL.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/audio/mixer.h"
#include "host/audio/sound_bank.h"

namespace mirtok::host::audio {
namespace {

std::atomic<bool> leftBehind{false};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t ns(std::chrono::milliseconds ms) {
    return std::chrono::nanoseconds(ms).count();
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

// Read by SDL when it connects to the sound server and opens a stream, so that volume
// controls show the game by name.
void nameTheStream() {
    SDL_SetHint(SDL_HINT_APP_NAME, streamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, streamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, streamName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, streamRole);
}

#ifdef _WIN32
// Windows' sound drivers write nothing to stderr, which therefore stays where it is.
class QuietStderr {
  public:
    QuietStderr() {}
};

int keepStderr() {
    return -1;
}

void sayOnStderr(int, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void closeStderr(int) {}
#else
// A descriptor of stderr as it is now, for what must be said while QuietStderr holds it.
int keepStderr() {
    return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
}

void sayOnStderr(int saved, std::string_view line) {
    if (saved >= 0 && write(saved, line.data(), line.size()) < 0) {
        // Nowhere left to say it.
    }
}

void closeStderr(int saved) {
    if (saved >= 0) {
        close(saved);
    }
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
#endif

}  // namespace

class SdlSoundSink::Device {
  public:
    explicit Device(const SoundOutputOptions& options) : options_(options) { pending_.reserve(16); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void start(std::shared_ptr<const player::PcmSound> sound);
    void prepare(const std::shared_ptr<const player::PcmSound>& sound);
    bool sounding() const;
    bool starting() const;
    bool unavailable() const;
    // The device thread's whole life.
    void run();
    // Asks the device thread to close the device and end; true once it has, within `limit`.
    bool stop(std::chrono::milliseconds limit);
    void markEnded() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        wake_.notify_all();
    }

    enum class Phase { starting, running, unavailable };

    const SoundOutputOptions options_;

    // Guards what the script thread and the device thread share; never held across a call
    // into SDL's audio, so that starting a sound cannot wait on the device.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Phase phase_ = Phase::starting;
    bool stopping_ = false;
    bool ended_ = false;
    std::vector<std::shared_ptr<const player::PcmSound>> pending_;
    std::vector<std::shared_ptr<const player::PcmSound>> readied_;
    // Started and not yet handed to the mixer (or let go).
    std::size_t queued_ = 0;
    std::vector<std::uint32_t> removed_;

    // The device thread's own.
    bool audioStarted_ = false;
    std::uint32_t device_ = 0;
    bool reportedLoss_ = false;
    std::unique_ptr<SoundBank> bank_;

    // Under SDL's lock of the device.
    Mixer mixer_;
    // Written by the device thread or the audio thread; read anywhere.
    std::atomic<bool> deviceOpen_{false};
    std::atomic<std::uint32_t> deviceId_{0};
    std::atomic<int> rate_{0};
    std::atomic<int> bufferFrames_{0};
    std::atomic<bool> audible_{false};
    std::atomic<std::int64_t> lastAudibleNs_{0};
    std::atomic<std::int64_t> lastFillNs_{0};
    std::atomic<std::uint64_t> audibleFrames_{0};
    std::atomic<int> devicesLost_{0};

  private:
    bool startAudio(std::string& why);
    void stopAudio();
    bool openDevice(std::string& why);
    void closeDevice();
    void play(const std::vector<std::shared_ptr<const player::PcmSound>>& sounds);
    void readyAll(const std::vector<std::shared_ptr<const player::PcmSound>>& sounds);
    // Closes the device when it has gone away, or after a silence while no sound waits.
    void checkDevice(bool removed, bool soundsWaiting);

    static void fill(void* device, std::uint8_t* stream, int bytes);
    static int watchEvents(void* device, SDL_Event* event);
};

SdlSoundSink::SdlSoundSink(const SoundOutputOptions& options)
    : core_(std::make_shared<Device>(options)), stderr_(keepStderr()) {
    // Here, on the thread that owns SDL, not on the device thread: SDL's hints are not
    // guarded against threads.
    nameTheStream();
    worker_ = std::thread([device = core_] {
        device->run();
        // SDL keeps per-thread state (its error text) that only its own threads free.
        SDL_TLSCleanup();
        device->markEnded();
    });
}

SdlSoundSink::~SdlSoundSink() {
    const bool ended = core_->stop(core_->options_.stopWithin);
    if (ended) {
        worker_.join();
    } else {
        // Through the stderr saved at the start: the stuck thread may have it pointing at
        // /dev/null for as long as SDL keeps it waiting.
        constexpr std::string_view line =
            "mirtok-calculator: the sound server does not answer; ending without it\n";
        sayOnStderr(stderr_, line);
        worker_.detach();
        leftBehind.store(true);
    }
    closeStderr(stderr_);
}

void SdlSoundSink::start(std::string_view, std::shared_ptr<const player::PcmSound> sound) {
    core_->start(std::move(sound));
}
void SdlSoundSink::prepare(std::string_view, const std::shared_ptr<const player::PcmSound>& sound) {
    core_->prepare(sound);
}
bool deviceThreadLeftBehind() {
    return leftBehind.load();
}

bool SdlSoundSink::sounding() const {
    return core_->sounding();
}
bool SdlSoundSink::starting() const {
    return core_->starting();
}
bool SdlSoundSink::unavailable() const {
    return core_->unavailable();
}
bool SdlSoundSink::deviceOpen() const {
    return core_->deviceOpen_.load();
}
std::uint32_t SdlSoundSink::deviceId() const {
    return core_->deviceId_.load();
}
int SdlSoundSink::outputRate() const {
    return core_->rate_.load();
}
int SdlSoundSink::bufferFrames() const {
    return core_->bufferFrames_.load();
}
std::uint64_t SdlSoundSink::audibleFrames() const {
    return core_->audibleFrames_.load();
}
int SdlSoundSink::devicesLost() const {
    return core_->devicesLost_.load();
}

bool SdlSoundSink::Device::stop(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    return wake_.wait_for(lock, limit, [this] { return ended_; });
}

void SdlSoundSink::Device::start(std::shared_ptr<const player::PcmSound> sound) {
    if (!sound || sound->samples.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (phase_ == Phase::unavailable) {
            return;
        }
        try {
            pending_.push_back(std::move(sound));
        } catch (const std::bad_alloc&) {
            return;  // not heard; the game goes on
        }
        ++queued_;
    }
    wake_.notify_all();
}

void SdlSoundSink::Device::prepare(const std::shared_ptr<const player::PcmSound>& sound) {
    if (!sound || sound->samples.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        try {
            readied_.push_back(sound);
        } catch (const std::bad_alloc&) {
            return;  // resampled at its first start instead
        }
    }
    wake_.notify_all();
}

bool SdlSoundSink::Device::sounding() const {
    const std::lock_guard lock(mutex_);
    return queued_ > 0 || audible_.load();
}

bool SdlSoundSink::Device::starting() const {
    const std::lock_guard lock(mutex_);
    return phase_ == Phase::starting;
}

bool SdlSoundSink::Device::unavailable() const {
    const std::lock_guard lock(mutex_);
    return phase_ == Phase::unavailable;
}

void SdlSoundSink::Device::run() {
    std::string why;
    if (!startAudio(why) || !openDevice(why)) {
        stopAudio();
        std::fprintf(stderr, "mirtok-calculator: playing without sound: %s\n", why.c_str());
        const std::lock_guard lock(mutex_);
        phase_ = Phase::unavailable;
        pending_.clear();
        queued_ = 0;
        return;
    }
    std::unique_lock lock(mutex_);
    const auto interval = std::clamp(options_.closeAfterSilence / 4, std::chrono::milliseconds(5),
                                     std::chrono::milliseconds(250));
    const auto due = [this] {
        return stopping_ || !pending_.empty() || !readied_.empty() || !removed_.empty();
    };
    bool first = true;
    while (!stopping_) {
        if (!first) {
            if (device_ == 0) {
                wake_.wait(lock, due);
            } else {
                wake_.wait_for(lock, interval, due);
            }
            if (stopping_) {
                break;
            }
        }
        const auto readied = std::exchange(readied_, {});
        const auto sounds = std::exchange(pending_, {});
        pending_.reserve(16);
        const bool removed = std::find(removed_.begin(), removed_.end(), device_) != removed_.end();
        removed_.clear();
        lock.unlock();
        readyAll(readied);
        if (first && sounds.empty()) {
            // Opened only to prove that it works and to learn its rate: closed again at once,
            // unless a sound came meanwhile, so that a game that makes no sound (sound is off
            // at first) costs no CPU from the start.
            closeDevice();
        }
        first = false;
        if (device_ != 0) {
            checkDevice(removed, !sounds.empty());
        }
        if (!sounds.empty()) {
            play(sounds);
        }
        lock.lock();
        queued_ -= sounds.size();
        phase_ = Phase::running;
    }
    lock.unlock();
    closeDevice();
    stopAudio();
}

bool SdlSoundSink::Device::startAudio(std::string& why) {
    if (audioStarted_) {
        return true;
    }
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    audioStarted_ = true;
    SDL_AddEventWatch(&Device::watchEvents, this);
    return true;
}

void SdlSoundSink::Device::stopAudio() {
    if (!audioStarted_) {
        return;
    }
    SDL_DelEventWatch(&Device::watchEvents, this);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
}

bool SdlSoundSink::Device::openDevice(std::string& why) {
    const QuietStderr quiet;
    SDL_AudioSpec want{};
    want.freq = rate_ != 0 ? rate_.load() : preferredRate();
    want.format = AUDIO_S16SYS;
    want.channels = 1;  // SDL spreads mono over the device's channels
    const char* driver = SDL_GetCurrentAudioDriver();
    const int frames = options_.bufferFrames *
                       (driver != nullptr && std::string_view(driver) == "pipewire" ? 2 : 1);
    want.samples = static_cast<Uint16>(std::clamp(frames, 64, 8192));
    want.callback = &Device::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        why = SDL_GetError();
        return false;
    }
    try {
        if (!bank_ || bank_->outputRate() != have.freq) {
            bank_ = std::make_unique<SoundBank>(have.freq);
        }
    } catch (const std::bad_alloc& e) {
        SDL_CloseAudioDevice(device);
        why = e.what();
        return false;
    }
    device_ = device;
    rate_ = have.freq;
    bufferFrames_ = have.samples;
    lastAudibleNs_ = nowNs();
    lastFillNs_ = nowNs();
    deviceId_ = device;
    deviceOpen_ = true;
    reportedLoss_ = false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlSoundSink::Device::closeDevice() {
    if (device_ == 0) {
        return;
    }
    // Waits for the audio thread to end; the callback never takes `mutex_`.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    deviceOpen_ = false;
    mixer_ = Mixer{};
    audible_ = false;
}

void SdlSoundSink::Device::readyAll(
    const std::vector<std::shared_ptr<const player::PcmSound>>& sounds) {
    if (!bank_) {
        return;
    }
    for (const auto& sound : sounds) {
        try {
            bank_->prepare(sound);
        } catch (const std::bad_alloc&) {
            // Left for its first start to try again.
        }
    }
}

void SdlSoundSink::Device::play(
    const std::vector<std::shared_ptr<const player::PcmSound>>& sounds) {
    std::string why;
    if (device_ == 0 && !(startAudio(why) && openDevice(why))) {
        // Silent until a device can be had again: each sound tries once more.
        stopAudio();
        if (!reportedLoss_) {
            std::fprintf(stderr, "mirtok-calculator: sound lost: %s\n", why.c_str());
            reportedLoss_ = true;
        }
        return;
    }
    std::vector<std::shared_ptr<const Samples>> prepared;
    for (const auto& sound : sounds) {
        try {
            if (auto p = bank_->prepare(sound)) {
                prepared.push_back(std::move(p));
            }
        } catch (const std::bad_alloc&) {
            // This sound is not heard; the game goes on without it.
        }
    }
    SDL_LockAudioDevice(device_);
    for (auto& p : prepared) {
        try {
            mixer_.start(std::move(p));
        } catch (const std::bad_alloc&) {
            // One voice too many for the memory left: this sound is not heard.
        }
    }
    audible_ = !mixer_.silent();
    lastAudibleNs_ = nowNs();
    SDL_UnlockAudioDevice(device_);
}

void SdlSoundSink::Device::checkDevice(bool removed, bool soundsWaiting) {
    const std::int64_t now = nowNs();
    const bool gone = removed || SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED ||
                      now - lastFillNs_.load() >= ns(options_.stalledAfter);
    if (gone) {
        std::fprintf(
            stderr,
            "mirtok-calculator: the audio device went away; the next sound opens another\n");
        closeDevice();
        // SDL's own connection to the sound server may be the one that broke.
        stopAudio();
        ++devicesLost_;
        return;
    }
    if (soundsWaiting) {
        return;
    }
    SDL_LockAudioDevice(device_);
    const bool quiet =
        mixer_.silent() && now - lastAudibleNs_.load() >= ns(options_.closeAfterSilence);
    SDL_UnlockAudioDevice(device_);
    if (quiet) {
        closeDevice();
    }
}

void SdlSoundSink::Device::fill(void* self, std::uint8_t* stream, int bytes) {
    auto& sink = *static_cast<Device*>(self);
    const std::span out(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
    const bool playing = !sink.mixer_.silent();
    sink.mixer_.mix(out);
    const std::int64_t now = nowNs();
    sink.lastFillNs_ = now;
    if (playing) {
        sink.audibleFrames_ += out.size();
        sink.lastAudibleNs_ = now;
    }
    sink.audible_ = !sink.mixer_.silent();
}

// On whichever thread SDL raises the event: for a device that has gone away, its own audio
// thread.
int SdlSoundSink::Device::watchEvents(void* self, SDL_Event* event) {
    if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0) {
        auto& sink = *static_cast<Device*>(self);
        {
            const std::lock_guard lock(sink.mutex_);
            try {
                sink.removed_.push_back(event->adevice.which);
            } catch (const std::bad_alloc&) {
                // The device's status says the same at the next look.
            }
        }
        sink.wake_.notify_all();
    }
    return 0;
}

std::unique_ptr<player::SoundSink> openSoundOutput(const SoundOutputOptions& options) {
    try {
        return std::make_unique<SdlSoundSink>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mirtok-calculator: playing without sound: %s\n", e.what());
        return std::make_unique<player::SilentSink>();
    }
}

}  // namespace mirtok::host::audio
