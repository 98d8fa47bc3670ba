#pragma once
// Event sounds, started by export name. A sound plays once from its start and mixes with any
// already playing; nothing stops one.

#include <string>
#include <string_view>
#include <vector>

namespace mirtok::player {

class SoundSink {
  public:
    virtual ~SoundSink() = default;
    virtual void start(std::string_view exportName) = 0;
    // Whether anything is still audible, so that the host knows it must keep time running.
    virtual bool sounding() const { return false; }
};

// For machines without an audio device: sounds are accepted and never heard.
class SilentSink final : public SoundSink {
  public:
    void start(std::string_view) override {}
};

class RecordingSink final : public SoundSink {
  public:
    void start(std::string_view exportName) override { started.emplace_back(exportName); }
    std::vector<std::string> started;
};

}  // namespace mirtok::player
