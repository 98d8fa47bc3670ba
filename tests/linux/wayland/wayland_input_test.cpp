#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <linux/input-event-codes.h>

#include "linux/wayland/wayland_form.h"
#include "linux/wayland/wayland_input.h"

namespace mirtok::wayland {
namespace {

TEST(WaylandInput, OnlyTheKeysThePlayerTellsApartHaveCodes) {
    const struct {
        xkb_keysym_t sym;
        int code;
    } cases[] = {
        {XKB_KEY_Return, 13}, {XKB_KEY_KP_Enter, 13},    {XKB_KEY_Escape, 27},
        {XKB_KEY_Tab, 9},     {XKB_KEY_ISO_Left_Tab, 9},  // Shift+Tab, as xkb names it
        {XKB_KEY_a, 0},       {XKB_KEY_space, 0},        {XKB_KEY_NoSymbol, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyCodeFor(c.sym), c.code) << std::hex << c.sym;
    }
}

TEST(WaylandInput, EvdevButtonsAreThePlayersButtons) {
    using B = session::InputEvent::MouseButton;
    EXPECT_EQ(buttonFor(BTN_LEFT), B::Left);
    EXPECT_EQ(buttonFor(BTN_MIDDLE), B::Middle);
    EXPECT_EQ(buttonFor(BTN_RIGHT), B::Right);
    EXPECT_EQ(buttonFor(BTN_SIDE), B::Other);
}

// The filter lets the second press of a right double click through: the count must rise only
// for a quick press of the same button near the last.
TEST(WaylandInput, PressesCountOnOnlyWhenQuickNearAndOfOneButton) {
    const struct {
        const char* what;
        std::uint32_t button, timeMs;
        double x, y;
        int count;
    } steps[] = {
        {"first", BTN_RIGHT, 1000, 10, 10, 1},
        {"quick, near", BTN_RIGHT, 1400, 20, 15, 2},
        {"a third", BTN_RIGHT, 1800, 20, 15, 3},
        {"too late", BTN_RIGHT, 2301, 20, 15, 1},
        {"again quick", BTN_RIGHT, 2500, 20, 15, 2},
        {"another button", BTN_LEFT, 2600, 20, 15, 1},
        {"the first again", BTN_RIGHT, 2700, 20, 15, 1},
        {"too far", BTN_RIGHT, 2800, 60, 15, 1},
        {"the clock wraps", BTN_RIGHT, 0xfffffff0u, 60, 15, 1},
        {"past the wrap", BTN_RIGHT, 0x100u, 60, 15, 2},
    };
    ClickCounter counter;
    for (const auto& s : steps) {
        EXPECT_EQ(counter.press(s.button, s.timeMs, s.x, s.y), s.count) << s.what;
    }
}

// A held key repeats after the delay at the rate, stops at its release or another's press,
// and a late look gives one repeat rather than a burst.
TEST(WaylandInput, AHeldKeyRepeatsAtTheCompositorsRate) {
    KeyRepeat repeat;
    repeat.setRate(25, 600);  // one every 40 ms after 600
    EXPECT_FALSE(repeat.dueMs());
    repeat.pressed(28, true, 1000);
    EXPECT_EQ(repeat.dueMs(), 1600);
    EXPECT_FALSE(repeat.take(1599));
    EXPECT_TRUE(repeat.take(1600));
    EXPECT_FALSE(repeat.take(1639));
    EXPECT_TRUE(repeat.take(1640));
    EXPECT_TRUE(repeat.take(5000));  // late: one, and the next from now
    EXPECT_FALSE(repeat.take(5039));
    repeat.released(1);  // another key's release
    EXPECT_TRUE(repeat.take(5040));
    repeat.released(28);
    EXPECT_FALSE(repeat.take(9000));
    EXPECT_FALSE(repeat.dueMs());

    repeat.pressed(28, true, 10000);
    repeat.pressed(1, false, 10100);  // a key that does not repeat ends the held one's
    EXPECT_FALSE(repeat.take(11000));
    repeat.pressed(28, true, 12000);
    repeat.stop();  // the window lost the keyboard
    EXPECT_FALSE(repeat.take(13000));
    repeat.setRate(0, 600);  // the compositor says no key repeats
    repeat.pressed(28, true, 14000);
    EXPECT_FALSE(repeat.dueMs());
}

TEST(WaylandWindowChoice, OwnWindowOnWaylandsDriverUnlessSdlsIsAskedFor) {
    const struct {
        const char* setting;  // MIRTOK_WAYLAND_WINDOW
        const char* driver;
        bool playerChoseWayland;
        bool own;
    } cases[] = {
        {nullptr, "wayland", false, true}, {nullptr, "x11", false, false},
        {nullptr, nullptr, true, true},    // SDL_VIDEODRIVER=wayland
        {nullptr, nullptr, false, false},  // the player's x11
        {"sdl", "wayland", false, false},  {"sdl", nullptr, true, false},
        {"own", "wayland", false, true},
    };
    for (const auto& c : cases) {
        if (c.setting) {
            setenv("MIRTOK_WAYLAND_WINDOW", c.setting, 1);
        } else {
            unsetenv("MIRTOK_WAYLAND_WINDOW");
        }
        EXPECT_EQ(ownWindowFor(c.driver, c.playerChoseWayland), c.own)
            << (c.setting ? c.setting : "-") << " " << (c.driver ? c.driver : "-");
    }
    unsetenv("MIRTOK_WAYLAND_WINDOW");
}

}  // namespace
}  // namespace mirtok::wayland
