#pragma once
// Event sounds through SDL's audio device. Sounds are started on the script thread and mixed
// on SDL's audio thread: the mixer is touched only under SDL's device lock, the device itself
// only under our own mutex. The device is open only while something sounds and for a short
// silence after it, so an idle game costs no CPU.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/audio/mixer.h"
#include "host/audio/sound_bank.h"
#include "host/audio/sound_output.h"
#include "player/sound.h"

namespace mirtok::host::audio {

class SdlSoundSink final : public player::SoundSink {
  public:
    // Starts SDL's audio and opens the device once to prove it works; null, with SDL's reason
    // in `why`, when either fails.
    static std::unique_ptr<SdlSoundSink> open(const SoundOutputOptions& options, std::string& why);
    ~SdlSoundSink() override;
    SdlSoundSink(const SdlSoundSink&) = delete;
    SdlSoundSink& operator=(const SdlSoundSink&) = delete;

    void start(std::string_view exportName, std::shared_ptr<const player::PcmSound> sound) override;
    // Resamples the sound to the device's rate now, at start-up, not at its first start.
    void prepare(std::string_view exportName,
                 const std::shared_ptr<const player::PcmSound>& sound) override;
    bool sounding() const override { return audible_.load(); }

    // What the device was opened with, and whether it is open now.
    bool deviceOpen() const;
    int outputRate() const;
    int bufferFrames() const;
    // Frames mixed while at least one sound played, since the sink opened.
    std::uint64_t audibleFrames() const { return audibleFrames_.load(); }

  private:
    explicit SdlSoundSink(const SoundOutputOptions& options);
    // Both with `mutex_` held.
    bool openDevice(std::string& why);
    void closeDevice();
    // The watch that closes the device after a silence; it lives only while the device is open.
    void watchForSilence();
    static void fill(void* sink, std::uint8_t* stream, int bytes);

    const SoundOutputOptions options_;

    mutable std::mutex mutex_;
    std::uint32_t device_ = 0;
    int rate_ = 0;
    int bufferFrames_ = 0;
    bool stopping_ = false;
    bool reportedFailure_ = false;
    std::condition_variable wake_;
    std::thread watch_;
    std::unique_ptr<SoundBank> bank_;

    // Under SDL's lock of the device.
    Mixer mixer_;
    // Set by the audio thread; read anywhere.
    std::atomic<bool> audible_{false};
    std::atomic<std::int64_t> lastAudibleNs_{0};
    std::atomic<std::uint64_t> audibleFrames_{0};
};

}  // namespace mirtok::host::audio
