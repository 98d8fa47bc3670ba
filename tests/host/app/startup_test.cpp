/*
 * Checks how the session's displays and the player's choice pick SDL's video driver, and what a
 * driver's name then decides. The output scale reaches chosenVideoDriver through a callback that
 * records being called, so the first test pins both the answer and whether the scale was asked
 * for.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/app/startup.h"

namespace mirtok::host {
namespace {

TEST(VideoDriver, ThePlayersChoiceWinsThenTheDisplaysTheSessionHas) {
    const struct {
        bool playerChose, wayland, x11;
        int outputScale;
        const char* driver;  // nullptr: SDL's own choice
        // True just where the player chose nothing and both displays exist. The X11-only row has
        // scale 2 yet expects no question, since there is nothing to weigh it against.
        bool asksScale;
    } cases[] = {
        {true, true, true, 2, nullptr, false},
        {true, false, true, 1, nullptr, false},
        {true, true, false, 1, nullptr, false},
        {false, false, false, 1, nullptr, false},
        {false, false, true, 2, "x11", false},
        {false, true, false, 1, "wayland", false},
        // A Wayland session with Xwayland: native only where Xwayland would be blurred.
        {false, true, true, 1, "x11", true},
        {false, true, true, 2, "wayland", true},
        {false, true, true, 3, "wayland", true},
    };
    for (const auto& c : cases) {
        bool asked = false;
        const char* driver = chosenVideoDriver(c.playerChose, c.wayland, c.x11, [&] {
            asked = true;
            return c.outputScale;
        });
        const std::string what = std::string("chose ") + (c.playerChose ? "yes" : "no") +
                                 ", wayland " + (c.wayland ? "yes" : "no") + ", x11 " +
                                 (c.x11 ? "yes" : "no") + ", scale " +
                                 std::to_string(c.outputScale);
        EXPECT_EQ(driver ? std::string(driver) : "(SDL's)", c.driver ? c.driver : "(SDL's)")
            << what;
        EXPECT_EQ(asked, c.asksScale) << what;
    }
}

TEST(VideoDriver, OnlyWaylandDrawsThroughARendererAndOnlyRealDisplaysAreTaken) {
    EXPECT_EQ(drawingPathFor("wayland"), DrawingPath::StreamingTexture);
    EXPECT_EQ(drawingPathFor("x11"), DrawingPath::WindowSurface);
    EXPECT_TRUE(isDisplayDriver("x11"));
    EXPECT_TRUE(isDisplayDriver("wayland"));
    for (const char* driver : {"offscreen", "dummy", "evdev", "KMSDRM", ""}) {
        EXPECT_FALSE(isDisplayDriver(driver)) << driver;
    }
    EXPECT_FALSE(isDisplayDriver(nullptr));
}

}  // namespace
}  // namespace mirtok::host
