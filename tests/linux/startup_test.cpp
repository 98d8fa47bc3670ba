/*
 * Checks the choice of video driver at start-up on Linux and what follows when that driver does
 * not start or shows nothing. The first table goes from the session's displays and the
 * compositor's answer to a driver, a note or a StartupError. The second combines standInDriver and
 * isDisplayDriver to decide between running, trying another driver and failing.
 */
#include <gtest/gtest.h>

#include <string>

#include "linux/startup.h"

namespace mirtok::host {
namespace {

// Names a session in failure messages; playerChoseWayland is looked at only when the player chose
// at all.
std::string describe(SessionDisplays d) {
    return std::string("chose ") +
           (d.playerChose ? d.playerChoseWayland ? "wayland" : "other" : "no") + ", wayland " +
           (d.wayland ? "yes" : "no") + ", x11 " + (d.x11 ? "yes" : "no");
}

TEST(VideoDriver, ThePlayersChoiceWinsThenTheDisplaysTheSessionHasAndTheirSeats) {
    // The seatless compositor has scale 2, at which a seated one gets Wayland, so its X11 rows can
    // only come from the missing seat. The unreached one holds just the type's defaults.
    constexpr WaylandCompositor seated1{true, true, 1}, seated2{true, true, 2},
        seated3{true, true, 3}, seatless{true, false, 2}, unreached{};
    // Note means a driver was chosen and a message comes with it; Refusal means StartupError is
    // thrown and there is no choice at all.
    enum Says { Nothing, Note, Refusal };
    const struct {
        SessionDisplays displays;
        WaylandCompositor compositor;
        const char* driver;  // nullptr: SDL's own choice
        // The compositor is asked when Wayland is the player's choice, or when the session has it
        // and the player chose nothing. Any other choice by the player, or a session without
        // Wayland, must leave it unasked.
        bool asksCompositor;
        Says says;
    } cases[] = {
        {{true, true, true}, seated2, nullptr, false, Nothing},
        {{true, false, true}, seated1, nullptr, false, Nothing},
        {{true, true, false, true}, seated1, nullptr, true, Nothing},
        {{false, false, false}, seated1, nullptr, false, Nothing},
        {{false, false, true}, seated2, "x11", false, Nothing},
        {{false, true, false}, seated1, "wayland", true, Nothing},
        // A Wayland session with Xwayland: native only where Xwayland would be blurred.
        {{false, true, true}, seated1, "x11", true, Nothing},
        {{false, true, true}, seated2, "wayland", true, Nothing},
        {{false, true, true}, seated3, "wayland", true, Nothing},
        // SDL's Wayland driver dies on a compositor without a seat: X11, even over the
        // player's choice, or one clear line.
        {{false, true, true}, seatless, "x11", true, Note},
        {{true, true, true, true}, seatless, "x11", true, Note},
        {{false, true, false}, seatless, nullptr, true, Refusal},
        {{true, true, false, true}, seatless, nullptr, true, Refusal},
        // Where it does not answer at all, SDL's own error says so.
        {{false, true, false}, unreached, "wayland", true, Nothing},
        {{false, true, true}, unreached, "x11", true, Nothing},
    };
    for (const auto& c : cases) {
        bool asked = false;
        // Passed as a callable so that the question is put only when the answer matters; the flag
        // shows whether it was.
        const auto compositor = [&] {
            asked = true;
            return c.compositor;
        };
        const std::string what = describe(c.displays) + ", seat " +
                                 (c.compositor.seat ? "yes" : "no") + ", scale " +
                                 std::to_string(c.compositor.largestScale);
        // A throw leaves no DriverChoice to compare, so these rows end here.
        if (c.says == Refusal) {
            EXPECT_THROW(chosenVideoDriver(c.displays, compositor), StartupError) << what;
            continue;
        }
        const DriverChoice choice = chosenVideoDriver(c.displays, compositor);
        EXPECT_EQ(choice.driver ? std::string(choice.driver) : "(SDL's)",
                  c.driver ? c.driver : "(SDL's)")
            << what;
        // Checked both ways: a note must be present in the Note rows and absent from the others.
        EXPECT_EQ(choice.note != nullptr, c.says == Note) << what;
        EXPECT_EQ(asked, c.asksCompositor) << what;
    }
}

TEST(VideoDriver, OnlyWaylandChosenHereFallsBackAndOnlyToX11AndNothingThatShowsNothingIsTaken) {
    const struct {
        SessionDisplays displays;
        const char* asked;
        const char* ran;  // SDL's driver once started; nullptr where it did not start
        // What start-up should do: "run" with the driver that started, "fail", or the name of the
        // driver to try instead.
        const char* next;
    } cases[] = {
        {{false, true, true}, "wayland", nullptr, "x11"},
        {{false, true, false}, "wayland", nullptr, "fail"},
        {{true, true, true}, "wayland", nullptr, "fail"},
        {{false, true, true}, "x11", nullptr, "fail"},
        {{false, true, true}, nullptr, nullptr, "fail"},
        {{false, false, true}, "x11", nullptr, "fail"},
        {{false, true, true}, "wayland", "wayland", "run"},
        // SDL's quiet fall-back where no display answers shows nothing: refused.
        {{true, false, true}, nullptr, "offscreen", "fail"},
    };
    for (const auto& c : cases) {
        const char* standIn = standInDriver(c.displays, c.asked);
        const std::string next = isDisplayDriver(c.ran) ? "run" : standIn ? standIn : "fail";
        EXPECT_EQ(next, c.next) << (c.asked ? c.asked : "SDL's choice") << " ran "
                                << (c.ran ? c.ran : "nothing") << "; " << describe(c.displays);
    }
}

}  // namespace
}  // namespace mirtok::host
