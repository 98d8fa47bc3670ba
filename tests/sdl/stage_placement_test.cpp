#include <gtest/gtest.h>

#include <SDL.h>

#include "sdl/sdl_input.h"
#include "sdl/stage_placement.h"

namespace mirtok::host {
namespace {

// A click at a window point lands on the stage's point under it, wherever the stage lies.
TEST(StagePlacement, TheStageIsCentredInALargerWindowAndClicksMapBackToIt) {
    const struct {
        int windowWidth, windowHeight;
        double scale;
        double x, y;            // where the stage's corner lies
        int clickX, clickY;     // a window point
        double stageX, stageY;  // the stage point it reaches
    } cases[] = {
        // The window of the stage's own size: the stage fills it.
        {460, 370, 1, 0, 0, 55, 135, 55, 135},
        {690, 555, 1.5, 0, 0, 150, 300, 100, 200},
        // A kiosk's maximized window: centred, in whole points, at the stage's own scale.
        {1024, 768, 1, 282, 199, 282 + 55, 199 + 135, 55, 135},
        {1025, 769, 1, 282, 199, 282, 199, 0, 0},
        {1280, 1024, 2, 180, 142, 180 + 110, 142 + 270, 55, 135},
        // Larger one way only.
        {460, 600, 1, 0, 115, 10, 115 + 20, 10, 20},
        // Smaller than the stage (never asked for): the stage keeps its corner.
        {400, 300, 1, 0, 0, 20, 20, 20, 20},
    };
    for (const auto& c : cases) {
        const StagePlacement stage = stagePlacement(c.windowWidth, c.windowHeight, c.scale);
        const std::string what = std::to_string(c.windowWidth) + "x" +
                                 std::to_string(c.windowHeight) + " at " + std::to_string(c.scale);
        EXPECT_EQ(stage.x, c.x) << what;
        EXPECT_EQ(stage.y, c.y) << what;
        EXPECT_EQ(stage.scale, c.scale) << what;

        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.clicks = 1;
        click.button.x = c.clickX;
        click.button.y = c.clickY;
        const auto event = toInputEvent(click, stage);
        ASSERT_TRUE(event) << what;
        EXPECT_EQ(event->at.x, c.stageX) << what;
        EXPECT_EQ(event->at.y, c.stageY) << what;
    }
}

}  // namespace
}  // namespace mirtok::host
