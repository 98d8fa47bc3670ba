/*
 * Exercises a timeline on its own by attaching scripts to frames, then checking which ran and
 * where the timeline ends up. begin() enters frame 1, tick() moves a playing timeline on by one
 * frame, and the goto calls jump; entering a frame runs its script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "player/timeline.h"

namespace mirtok::player {
namespace {

// Records which frame scripts ran.
struct Traced {
    Timeline timeline;
    std::string ran;
    explicit Traced(int frames) : timeline(frames) {
        for (int f = 1; f <= frames; ++f) {
            // The script captures this, so a Traced must stay where it was built: a copy's scripts
            // would still append to the original's string.
            timeline.setFrameScript(f, [this, f] { ran += std::to_string(f); });
        }
    }
};

TEST(Timeline, PlaysOneFramePerTickAndWraps) {
    Traced t(3);
    t.timeline.begin();
    for (int i = 0; i < 5; ++i) {
        t.timeline.tick();
    }
    // begin() accounts for the first 1; the five ticks then enter 2, 3, 1, 2 and 3.
    EXPECT_EQ(t.ran, "123123");
}

TEST(Timeline, StoppedTimelineStaysPut) {
    Traced t(3);
    t.timeline.begin();
    t.timeline.stop();
    t.timeline.tick();
    EXPECT_EQ(t.timeline.currentFrame(), 1);
    t.timeline.play();
    t.timeline.play();  // playing again changes nothing
    t.timeline.tick();
    EXPECT_EQ(t.ran, "12");
}

TEST(Timeline, GotoEntersTheFrameAtOnce) {
    Traced t(5);
    t.timeline.begin();
    t.timeline.gotoAndStop(4);
    EXPECT_EQ(t.ran, "14");
    EXPECT_FALSE(t.timeline.isPlaying());
    t.timeline.gotoAndPlay(2);
    t.timeline.tick();
    EXPECT_EQ(t.ran, "1423");
    t.timeline.gotoAndStop(99);  // clamped to the last frame
    EXPECT_EQ(t.timeline.currentFrame(), 5);
}

TEST(Timeline, NonLoopingStopsOnItsLastFrame) {
    Traced t(2);
    t.timeline.setLoops(false);
    t.timeline.begin();
    t.timeline.tick();
    t.timeline.tick();
    EXPECT_EQ(t.ran, "12");
    EXPECT_FALSE(t.timeline.isPlaying());
}

TEST(Timeline, OneFrameTimelineNeverRerunsItsScript) {
    Traced t(1);
    t.timeline.begin();
    // Wrapping from the only frame to itself does not count as entering it, and the timeline
    // reports itself as not animating without a call to stop().
    t.timeline.tick();
    EXPECT_EQ(t.ran, "1");
    EXPECT_FALSE(t.timeline.isAnimating());
}

TEST(Timeline, ScriptMayStopItsOwnTimeline) {
    Timeline t(3);
    t.setFrameScript(1, [&t] { t.stop(); });
    t.begin();
    t.tick();
    EXPECT_EQ(t.currentFrame(), 1);
    t.play();
    t.tick();
    t.tick();
    t.tick();  // wraps to 1, which stops it
    EXPECT_EQ(t.currentFrame(), 1);
    EXPECT_FALSE(t.isPlaying());
}

TEST(Timeline, ScriptThatGoesToAFrameRunsItAfterReturningNotInside) {
    Timeline t(3);
    std::string ran;
    int depth = 0;
    int deepest = 0;
    t.setFrameScript(2, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        ran += "2";
        // At lengths 1 to 4 the script asks for another goto and at 5 it does not, giving five
        // runs. If a goto ran the script inside itself, deepest would climb above 1.
        if (ran.size() < 5) {
            t.gotoAndPlay(2);  // its own frame, again and again
        }
        --depth;
    });
    t.setFrameScript(3, [&] { ran += "3"; });
    t.gotoAndPlay(2);
    EXPECT_EQ(ran, "22222");
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(t.currentFrame(), 2);
}

TEST(Timeline, FramesThatSendEachOtherBackCannotHang) {
    Timeline t(2);
    int runs = 0;
    t.setFrameScript(1, [&] { ++runs, t.gotoAndPlay(2); });
    t.setFrameScript(2, [&] { ++runs, t.gotoAndPlay(1); });
    // Each script asks for the other frame, so begin() returns only because the timeline bounds
    // such a chain. The exact limit is left open.
    t.begin();
    EXPECT_GT(runs, 2);
    EXPECT_LT(runs, 100'000);
}

TEST(Timeline, ScriptThatThrowsLeavesTheTimelineUsable) {
    Timeline t(2);
    bool thrown = true;
    t.setFrameScript(2, [&] {
        if (thrown) {
            // Cleared before the throw, so just the first run fails.
            thrown = false;
            throw std::runtime_error("boom");
        }
    });
    EXPECT_THROW(t.gotoAndStop(2), std::runtime_error);
    t.gotoAndStop(2);  // runs the script again rather than queueing it behind a dead run
    EXPECT_FALSE(thrown);
}

}  // namespace
}  // namespace mirtok::player
