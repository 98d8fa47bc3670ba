#include "player/timeline.h"

#include <algorithm>

namespace mirtok::player {

namespace {
constexpr int maxScriptsPerEnter = 1000;
}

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
    if (running_) {
        // A script that goes to a frame: that frame's script runs once this one has returned,
        // so a script that keeps going to its own frame loops here, never deeper in the stack.
        enterPending_ = true;
        return;
    }
    struct Running {
        Timeline& t;
        explicit Running(Timeline& timeline) : t(timeline) { t.running_ = true; }
        ~Running() {
            t.running_ = false;
            t.enterPending_ = false;
        }
    } running(*this);  // a script that throws leaves the timeline usable
    // Bounded, so that two frames that keep sending each other back cannot hang the player.
    for (int runs = 0; runs < maxScriptsPerEnter; ++runs) {
        enterPending_ = false;
        // A copy: the script may replace itself or the timeline's scripts while it runs.
        const Script script = scripts_[static_cast<std::size_t>(frame_ - 1)];
        if (script) {
            script();
        }
        if (!enterPending_) {
            break;
        }
    }
}

}  // namespace mirtok::player
