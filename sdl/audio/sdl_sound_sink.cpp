#include "sdl/audio/sdl_sound_sink.h"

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
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "sdl/audio/mixer.h"
#include "sdl/audio/sound_bank.h"
#include "sdl/audio/stall_rule.h"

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

// ALSA's library writes a screenful to stderr when it opens a device on a machine without a
// sound card; SDL's own reason, which we print, says it in one line. The redirect of fd 2 is
// process-wide: whatever any other thread writes meanwhile is lost too, so only ALSA's opens
// run under it.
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

bool onAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver != nullptr && std::string_view(driver) == "alsa";
}

// Whether SDL has the audio driver asked for (SDL_AUDIODRIVER, a list of names), or any at
// all. Without one, no sound can ever be had; with one, a failed start means that its sound
// server is not up (yet), which the next sound may find otherwise.
bool driverExists() {
    const int count = SDL_GetNumAudioDrivers();
    const char* wanted = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (wanted == nullptr || *wanted == '\0') {
        return count > 0;
    }
    std::string_view names = wanted;
    while (!names.empty()) {
        const std::size_t comma = std::min(names.find(','), names.size());
        std::string_view name = names.substr(0, comma);
        names.remove_prefix(std::min(comma + 1, names.size()));
        if (name == "pulse") {
            name = "pulseaudio";  // SDL takes the older name too
        }
        for (int i = 0; i < count; ++i) {
            const char* known = SDL_GetAudioDriver(i);
            if (known != nullptr && name.size() == std::strlen(known) &&
                SDL_strncasecmp(known, name.data(), name.size()) == 0) {
                return true;
            }
        }
    }
    return false;
}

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
    std::uint32_t id_ = 0;
    bool reportedLoss_ = false;
    std::int64_t openedNs_ = 0;
    std::unique_ptr<SoundBank> bank_;
    // Every sound readied so far, for a bank made later or at another rate.
    std::vector<std::shared_ptr<const player::PcmSound>> known_;

    // Under SDL's lock of the device.
    Mixer mixer_;
    // Written by the device thread or the audio thread; read anywhere.
    std::atomic<bool> deviceOpen_{false};
    std::atomic<int> devicesOpened_{0};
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
    // Says once, until a device opens again, that sounds go unheard for now.
    void reportUnheard(const char* what, const std::string& why);
    void play(const std::vector<std::shared_ptr<const player::PcmSound>>& sounds);
    // A bank at `rate`, with every sound known so far resampled to it; false when out of
    // memory.
    bool bankAt(int rate);
    void readyAll(const std::vector<std::shared_ptr<const player::PcmSound>>& sounds);
    // Closes the device when it has gone away, or after a silence while no sound waits.
    void checkDevice(bool removed, bool soundsWaiting);

    static void fill(void* device, std::uint8_t* stream, int bytes);
    static int watchEvents(void* device, SDL_Event* event);
};

SdlSoundSink::SdlSoundSink(const SoundOutputOptions& options)
    : device_(std::make_shared<Device>(options)), stderr_(keepStderr()) {
    // Here, on the thread that owns SDL, not on the device thread: SDL's hints are not
    // guarded against threads.
    nameTheStream();
    worker_ = std::thread([device = device_] {
        device->run();
        // SDL keeps per-thread state (its error text) that only its own threads free.
        SDL_TLSCleanup();
        device->markEnded();
    });
}

SdlSoundSink::~SdlSoundSink() {
    const bool ended = device_->stop(device_->options_.stopWithin);
    if (ended) {
        worker_.join();
    } else {
        // Through the stderr saved at the start: a thread stuck in ALSA's open may have it
        // pointing at /dev/null for as long as SDL keeps it waiting.
        constexpr std::string_view line =
            "mirtok-calculator: the sound server does not answer; ending without it\n";
        sayOnStderr(stderr_, line);
        worker_.detach();
        leftBehind.store(true);
    }
    closeStderr(stderr_);
}

void SdlSoundSink::start(std::string_view, std::shared_ptr<const player::PcmSound> sound) {
    device_->start(std::move(sound));
}
void SdlSoundSink::prepare(std::string_view, const std::shared_ptr<const player::PcmSound>& sound) {
    device_->prepare(sound);
}
bool deviceThreadLeftBehind() {
    return leftBehind.load();
}

bool SdlSoundSink::sounding() const {
    return device_->sounding();
}
bool SdlSoundSink::starting() const {
    return device_->starting();
}
bool SdlSoundSink::unavailable() const {
    return device_->unavailable();
}
bool SdlSoundSink::deviceOpen() const {
    return device_->deviceOpen_.load();
}
int SdlSoundSink::devicesOpened() const {
    return device_->devicesOpened_.load();
}
std::uint32_t SdlSoundSink::deviceId() const {
    return device_->deviceId_.load();
}
int SdlSoundSink::outputRate() const {
    return device_->rate_.load();
}
int SdlSoundSink::bufferFrames() const {
    return device_->bufferFrames_.load();
}
std::uint64_t SdlSoundSink::audibleFrames() const {
    return device_->audibleFrames_.load();
}
int SdlSoundSink::devicesLost() const {
    return device_->devicesLost_.load();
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
    if (startAudio(why)) {
        // The default device's rate, so that the sounds readied before the first one starts
        // are resampled already; no device is opened for it.
        rate_ = preferredRate();
        bankAt(rate_);
    } else if (!driverExists()) {
        std::fprintf(stderr, "mirtok-calculator: playing without sound: %s\n", why.c_str());
        const std::lock_guard lock(mutex_);
        phase_ = Phase::unavailable;
        pending_.clear();
        queued_ = 0;
        return;
    } else {
        reportUnheard("no sound for now", why);
    }
    std::unique_lock lock(mutex_);
    phase_ = Phase::running;
    const auto interval = std::clamp(options_.closeAfterSilence / 4, std::chrono::milliseconds(5),
                                     std::chrono::milliseconds(250));
    const auto due = [this] {
        return stopping_ || !pending_.empty() || !readied_.empty() || !removed_.empty();
    };
    while (!stopping_) {
        if (id_ == 0) {
            wake_.wait(lock, due);
        } else {
            wake_.wait_for(lock, interval, due);
        }
        if (stopping_) {
            break;
        }
        const auto readied = std::exchange(readied_, {});
        const auto sounds = std::exchange(pending_, {});
        pending_.reserve(16);
        // Ours, or one unnamed (0): sdl2-compat names none when SDL 3's default device goes,
        // the one ours was opened on.
        const bool removed = std::any_of(removed_.begin(), removed_.end(),
                                         [this](auto which) { return which == id_ || which == 0; });
        const bool anyRemoved = !removed_.empty();
        removed_.clear();
        lock.unlock();
        readyAll(readied);
        if (id_ != 0) {
            checkDevice(removed, !sounds.empty());
        } else if (anyRemoved) {
            // SDL's connection to the sound server may be what went (SDL 3 then opens a
            // device on it that plays into the void): the next sound starts SDL's audio anew.
            stopAudio();
        }
        if (!sounds.empty()) {
            play(sounds);
        }
        lock.lock();
        queued_ -= sounds.size();
    }
    lock.unlock();
    closeDevice();
    stopAudio();
}

bool SdlSoundSink::Device::startAudio(std::string& why) {
    if (audioStarted_) {
        return true;
    }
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
    const auto open = [&] {
        return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    };
    SDL_AudioDeviceID device = 0;
    if (onAlsa()) {
        const QuietStderr quiet;
        device = open();
    } else {
        device = open();
    }
    if (device == 0) {
        why = SDL_GetError();
        return false;
    }
    if (!bankAt(have.freq)) {
        SDL_CloseAudioDevice(device);
        why = "out of memory";
        return false;
    }
    id_ = device;
    rate_ = have.freq;
    bufferFrames_ = have.samples;
    openedNs_ = nowNs();
    lastAudibleNs_ = openedNs_;
    lastFillNs_ = 0;  // the first fill has a grace of its own
    deviceId_ = device;
    deviceOpen_ = true;
    ++devicesOpened_;
    reportedLoss_ = false;
    SDL_PauseAudioDevice(id_, 0);
    return true;
}

void SdlSoundSink::Device::closeDevice() {
    if (id_ == 0) {
        return;
    }
    // Waits for the audio thread to end; the callback never takes `mutex_`.
    SDL_CloseAudioDevice(id_);
    id_ = 0;
    deviceOpen_ = false;
    mixer_ = Mixer{};
    audible_ = false;
}

void SdlSoundSink::Device::reportUnheard(const char* what, const std::string& why) {
    if (!reportedLoss_) {
        std::fprintf(stderr, "mirtok-calculator: %s: %s; the next sound tries again\n", what,
                     why.c_str());
        reportedLoss_ = true;
    }
}

bool SdlSoundSink::Device::bankAt(int rate) {
    if (bank_ && bank_->outputRate() == rate) {
        return true;
    }
    try {
        bank_ = std::make_unique<SoundBank>(rate);
    } catch (const std::bad_alloc&) {
        bank_.reset();
        return false;
    }
    for (const auto& sound : known_) {
        try {
            bank_->prepare(sound);
        } catch (const std::bad_alloc&) {
            // Left for its first start to try again.
        }
    }
    return true;
}

void SdlSoundSink::Device::readyAll(
    const std::vector<std::shared_ptr<const player::PcmSound>>& sounds) {
    for (const auto& sound : sounds) {
        try {
            if (std::find(known_.begin(), known_.end(), sound) == known_.end()) {
                known_.push_back(sound);
            }
            if (bank_) {
                bank_->prepare(sound);
            }
        } catch (const std::bad_alloc&) {
            // Left for its first start to try again.
        }
    }
}

void SdlSoundSink::Device::play(
    const std::vector<std::shared_ptr<const player::PcmSound>>& sounds) {
    std::string why;
    // A stream opened just after SDL's audio started anew begins with one buffer of
    // silence: after a PipeWire restart, its fresh session manager links the new stream a
    // little after the stream has started, and the first buffer passes unheard.
    bool fresh = false;
    if (id_ == 0) {
        fresh = !audioStarted_;
        bool opened = startAudio(why) && openDevice(why);
        if (!opened && !fresh) {
            // SDL chose its driver, and may have connected to its sound server, when its audio
            // started: a server that has come up or restarted since then is found only by
            // starting anew, and this sound need not wait for the next one to find it.
            stopAudio();
            fresh = true;
            opened = startAudio(why) && openDevice(why);
        }
        if (!opened) {
            // Silent until a device can be had again: each sound tries once more, on SDL's
            // audio started anew.
            stopAudio();
            reportUnheard(devicesOpened_ == 0 ? "no sound for now" : "sound lost", why);
            return;
        }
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
    const auto leadIn = fresh ? static_cast<std::size_t>(bufferFrames_.load()) : 0;
    SDL_LockAudioDevice(id_);
    for (auto& p : prepared) {
        try {
            mixer_.start(std::move(p), leadIn);
        } catch (const std::bad_alloc&) {
            // One voice too many for the memory left: this sound is not heard.
        }
    }
    audible_ = !mixer_.silent();
    lastAudibleNs_ = nowNs();
    SDL_UnlockAudioDevice(id_);
}

void SdlSoundSink::Device::checkDevice(bool removed, bool soundsWaiting) {
    const std::int64_t now = nowNs();
    const StallRule stall{options_.firstFillWithin, options_.stalledAfter};
    const bool gone = removed || SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED ||
                      stall.stalled(now, openedNs_, lastFillNs_.load());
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
    SDL_LockAudioDevice(id_);
    const bool quiet =
        mixer_.silent() && now - lastAudibleNs_.load() >= ns(options_.closeAfterSilence);
    SDL_UnlockAudioDevice(id_);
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
