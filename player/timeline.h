#pragma once
// A clip's timeline: numbered frames (from 1), each with an optional script, advanced one
// frame per tick of the frame clock while it plays.

#include <functional>
#include <vector>

namespace mirtok::player {

class Timeline {
  public:
    using Script = std::function<void()>;

    explicit Timeline(int frameCount = 1);

    int frameCount() const { return static_cast<int>(scripts_.size()); }
    int currentFrame() const { return frame_; }
    bool isPlaying() const { return playing_; }
    // Whether ticks change anything: a one-frame timeline has nowhere to go.
    bool isAnimating() const { return playing_ && frameCount() > 1; }

    void setFrameScript(int frame, Script script);
    // A timeline that does not loop stops on its last frame instead of wrapping to the first.
    void setLoops(bool loops) { loops_ = loops; }

    // Enters frame 1 and runs its script, as placing the clip does.
    void begin();
    // One tick of the frame clock: a playing timeline enters its next frame and runs it.
    void tick();

    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    // Both enter the frame at once and run its script; an out-of-range frame is clamped.
    void gotoAndPlay(int frame);
    void gotoAndStop(int frame);

  private:
    void enter(int frame);

    std::vector<Script> scripts_;
    int frame_ = 1;
    bool playing_ = true;
    bool loops_ = true;
    bool running_ = false;       // a frame script of this timeline is on the stack
    bool enterPending_ = false;  // that script went to a frame whose script is still to run
};

}  // namespace mirtok::player
