#pragma once
// Event sounds through SDL's audio device. Sounds are started on the script thread, which
// only queues them: a thread of the sink's own starts SDL's audio, opens and closes the
// device and hands the sounds to the mixer, so that a sound server that stalls never holds
// up a click. The device is open only while something sounds and for a short silence after
// it, so an idle game costs no CPU. A device that goes away (unplugged, or its sound server
// restarted) is closed, and the next sound opens another.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/mixer.h"
#include "host/audio/sound_bank.h"
#include "host/audio/sound_output.h"
#include "player/sound.h"

union SDL_Event;

namespace mirtok::host::audio {

// What the mixer sees the game as.
inline constexpr const char* streamName = "MIRTOK Calculator";
inline constexpr const char* streamRole = "game";

class SdlSoundSink final : public player::SoundSink {
  public:
    // Starts the device thread, which starts SDL's audio and opens the device once, to prove
    // that it works and to learn its rate; when either fails it says so in one line on
    // stderr and the sink stays silent. Throws std::system_error when no thread can be had.
    explicit SdlSoundSink(const SoundOutputOptions& options);
    ~SdlSoundSink() override;
    SdlSoundSink(const SdlSoundSink&) = delete;
    SdlSoundSink& operator=(const SdlSoundSink&) = delete;

    // Never waits for the device.
    void start(std::string_view exportName, std::shared_ptr<const player::PcmSound> sound) override;
    // Resampled to the device's rate on the device thread, before the sound's first start.
    void prepare(std::string_view exportName,
                 const std::shared_ptr<const player::PcmSound>& sound) override;
    bool sounding() const override;

    // Whether the first open is still under way, or has failed for good.
    bool starting() const;
    bool unavailable() const;
    // What the device was opened with, and whether it is open now.
    bool deviceOpen() const { return deviceOpen_.load(); }
    std::uint32_t deviceId() const { return deviceId_.load(); }
    int outputRate() const { return rate_.load(); }
    int bufferFrames() const { return bufferFrames_.load(); }
    // Frames mixed while at least one sound played, since the sink opened.
    std::uint64_t audibleFrames() const { return audibleFrames_.load(); }
    // Devices closed because they went away.
    int devicesLost() const { return devicesLost_.load(); }

  private:
    enum class Phase { starting, running, unavailable };

    // The device thread and what it alone calls.
    void run();
    bool startAudio(std::string& why);
    void stopAudio();
    bool openDevice(std::string& why);
    void closeDevice();
    void play(const std::vector<std::shared_ptr<const player::PcmSound>>& sounds);
    void readyAll(const std::vector<std::shared_ptr<const player::PcmSound>>& sounds);
    // Closes the device when it has gone away, or after a silence while no sound waits.
    void checkDevice(bool removed, bool soundsWaiting);

    static void fill(void* sink, std::uint8_t* stream, int bytes);
    static int watchEvents(void* sink, SDL_Event* event);

    const SoundOutputOptions options_;

    // Guards what the script thread and the device thread share; never held across a call
    // into SDL's audio, so that starting a sound cannot wait on the device.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Phase phase_ = Phase::starting;
    bool stopping_ = false;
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

    // Last: it runs on everything above.
    std::thread worker_;
};

}  // namespace mirtok::host::audio
