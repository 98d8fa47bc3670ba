#pragma once
// Event sounds, started by export name. A sound plays once from its start and mixes with any
// already playing; nothing stops one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirtok::player {

// A sound of the movie's library: mono 16-bit PCM.
struct PcmSound {
    int sampleRate = 11025;
    std::vector<std::int16_t> samples;
};

class SoundSink {
  public:
    virtual ~SoundSink() = default;
    // `sound` is null for an export name the library does not hold: nothing is heard.
    virtual void start(std::string_view exportName, std::shared_ptr<const PcmSound> sound) = 0;
    // The library hands a sound over before it is first started, so that a sink can ready it
    // then (convert it to its device's rate, say) rather than at the first press.
    virtual void prepare(std::string_view /*exportName*/,
                         const std::shared_ptr<const PcmSound>& /*sound*/) {}
};

// For machines without an audio device: sounds are accepted and never heard.
class SilentSink final : public SoundSink {
  public:
    void start(std::string_view, std::shared_ptr<const PcmSound>) override {}
};

class RecordingSink final : public SoundSink {
  public:
    void start(std::string_view exportName, std::shared_ptr<const PcmSound>) override {
        started.emplace_back(exportName);
    }
    std::vector<std::string> started;
};

}  // namespace mirtok::player
