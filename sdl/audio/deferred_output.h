#pragma once
// The audio output, opened only once the window is up: opening a device costs a good part of
// start-up, and nothing sounds before the first press anyway.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/sound.h"
#include "sdl/audio/sound_output.h"

namespace mirtok::host::audio {

class DeferredSoundOutput final : public player::SoundSink {
  public:
    explicit DeferredSoundOutput(SoundOutputOptions options = {}) : options_(options) {}

    // Opens the output (or settles for silence) and hands it the sounds readied so far. A
    // sound started before this opens it first.
    void open();
    bool opened() const { return output_ != nullptr; }

    void start(std::string_view exportName, std::shared_ptr<const player::PcmSound> sound) override;
    void prepare(std::string_view exportName,
                 const std::shared_ptr<const player::PcmSound>& sound) override;

  private:
    SoundOutputOptions options_;
    std::unique_ptr<player::SoundSink> output_;
    std::vector<std::pair<std::string, std::shared_ptr<const player::PcmSound>>> readied_;
};

}  // namespace mirtok::host::audio
