#pragma once
// Event sounds through SDL's audio device. Sounds are started on the script thread, which
// only queues them: a thread of the sink's own starts SDL's audio, opens and closes the
// device and hands the sounds to the mixer, so that a sound server that stalls never holds
// up a click. The device is opened by the first sound, never before (a Bluetooth headset
// would wake for it), and is open only while something sounds and for a short silence after
// it, so an idle game costs no CPU. A device that goes away (unplugged, or its sound server
// restarted), or cannot be had yet, is closed, and the next sound opens another. A sound that
// cannot open one starts SDL's audio anew, which chooses its driver and connects to the sound
// server again, and tries once more at once.

#include <cstdint>
#include <memory>
#include <thread>

#include "player/sound.h"
#include "sdl/audio/sound_output.h"

namespace mirtok::host::audio {

// What the mixer sees the game as.
inline constexpr const char* streamName = "MIRTOK Calculator";
inline constexpr const char* streamRole = "game";

class SdlSoundSink final : public player::SoundSink {
  public:
    // Starts the device thread, which starts SDL's audio and learns the default device's
    // rate without opening it. When SDL has no such driver it says so in one line on stderr
    // and the sink stays silent; when the driver cannot start yet (no sound server) it says
    // so once and the next sound tries again. Throws std::system_error when no thread can be
    // had.
    explicit SdlSoundSink(const SoundOutputOptions& options);
    // Waits for the device thread to close the device, for `options.stopWithin` at most: a
    // sound server that does not answer is left behind, so that the game still ends.
    ~SdlSoundSink() override;
    SdlSoundSink(const SdlSoundSink&) = delete;
    SdlSoundSink& operator=(const SdlSoundSink&) = delete;

    // Never waits for the device.
    void start(std::string_view exportName, std::shared_ptr<const player::PcmSound> sound) override;
    // Resampled to the device's rate on the device thread, before the sound's first start.
    void prepare(std::string_view exportName,
                 const std::shared_ptr<const player::PcmSound>& sound) override;
    // Whether anything is still audible.
    bool sounding() const;

    // Whether the device thread's start is still under way, or found no such driver.
    bool starting() const;
    bool unavailable() const;
    // What the device was opened with (the rate is known from the start when SDL's audio
    // started), whether it is open now, and how many times one was opened.
    bool deviceOpen() const;
    int devicesOpened() const;
    std::uint32_t deviceId() const;
    int outputRate() const;
    int bufferFrames() const;
    // Frames mixed while at least one sound played, since the sink opened.
    std::uint64_t audibleFrames() const;
    // Devices closed because they went away.
    int devicesLost() const;

  private:
    // All that the device thread touches: it outlives the sink while that thread is stuck in
    // a sound server that does not answer.
    class Device;
    std::shared_ptr<Device> device_;
    int stderr_;
    std::thread worker_;
};

// Whether a sink has left its device thread behind, stuck in a sound server that does not
// answer. SDL's teardown would then unload the driver's libraries under that thread.
bool deviceThreadLeftBehind();

}  // namespace mirtok::host::audio
