#include "player/timeline.h"

#include <algorithm>

namespace mirtok::player {

Timeline::Timeline(int frameCount) : scripts_(static_cast<std::size_t>(std::max(frameCount, 1))) {}

void Timeline::setFrameScript(int frame, Script script) {
    if (frame >= 1 && frame <= frameCount()) {
        scripts_[static_cast<std::size_t>(frame - 1)] = std::move(script);
    }
}

void Timeline::begin() {
    playing_ = true;
    enter(1);
}

void Timeline::tick() {
    if (!isAnimating()) {
        return;
    }
    if (frame_ < frameCount()) {
        enter(frame_ + 1);
    } else if (loops_) {
        enter(1);
    } else {
        playing_ = false;
    }
}

void Timeline::gotoAndPlay(int frame) {
    playing_ = true;
    enter(frame);
}

void Timeline::gotoAndStop(int frame) {
    playing_ = false;
    enter(frame);
}

void Timeline::enter(int frame) {
    frame_ = std::clamp(frame, 1, frameCount());
    // A copy: the script may replace itself or the timeline's scripts while it runs.
    const Script script = scripts_[static_cast<std::size_t>(frame_ - 1)];
    if (script) {
        script();
    }
}

}  // namespace mirtok::player
