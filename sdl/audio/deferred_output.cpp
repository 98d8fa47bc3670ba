/*
 * Holds prepared sounds back until an output exists, then passes them on in order; later calls go
 * straight to that output.
 */
#include "sdl/audio/deferred_output.h"

namespace mirtok::host::audio {

void DeferredSoundOutput::open() {
    if (output_) {
        return;
    }
    output_ = openSoundOutput(options_);
    for (const auto& [name, sound] : readied_) {
        output_->prepare(name, sound);
    }
    readied_.clear();
}

void DeferredSoundOutput::start(std::string_view exportName,
                                std::shared_ptr<const player::PcmSound> sound) {
    // Does nothing once open; on the first start it hands over the readied sounds ahead of this
    // one.
    open();
    output_->start(exportName, std::move(sound));
}

void DeferredSoundOutput::prepare(std::string_view exportName,
                                  const std::shared_ptr<const player::PcmSound>& sound) {
    if (output_) {
        output_->prepare(exportName, sound);
    } else {
        readied_.emplace_back(exportName, sound);
    }
}

}  // namespace mirtok::host::audio
