// The window's real event path: SDL events pushed into the main form's loop, through the
// input filter, to a player control that records what reaches it.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "sdl/tfm_main.h"

namespace mirtok::host {
namespace {

using player::MouseButton;

// Writes each call down as a line of text, so that one comparison checks kind, button, place and
// order together.
struct RecordingInput final : player::PlayerInput {
    std::vector<std::string> seen;

    void mouseDown(player::Point p, MouseButton b) override { seen.push_back(mouse("down", p, b)); }
    void mouseUp(player::Point p, MouseButton b) override { seen.push_back(mouse("up", p, b)); }
    void keyDown(int code) override { seen.push_back("key down " + std::to_string(code)); }
    void keyUp(int code) override { seen.push_back("key up " + std::to_string(code)); }

    // The names are looked up by the enumerator's number, so their order must follow
    // MouseButton's. Coordinates lose their fraction: 125.5 would be written as 125.
    static std::string mouse(const char* what, player::Point p, MouseButton b) {
        const char* names[] = {"left", "middle", "right", "other"};
        return std::string(names[static_cast<int>(b)]) + " " + what + " at " +
               std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
};

// A window on SDL's dummy driver: no display needed, the same loop and filter.
class WindowEvents : public testing::Test {
  protected:
    // Runs once for all the tests here. The driver is chosen through the environment before video
    // starts, as SDL reads it only then; the 1 replaces a value already set.
    static void SetUpTestSuite() {
        ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // Runs the window's loop over the events, in order, then a close.
    std::vector<std::string> deliver(std::vector<SDL_Event> events,
                                     WindowSetup setup = {DrawingPath::WindowSurface, 1},
                                     std::function<double(int)> displayScale = nullptr) {
        // A new form for each call, built on the fixture's own sink, opener, store and input,
        // which outlive it. The recorder is not emptied between calls, but each test gets a fresh
        // fixture.
        TfmMain form({sound_, urls_, store_, nullptr, &input_, std::move(displayScale)}, setup);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // The close goes in last: without it the loop would have no reason to end and run would
        // not return.
        events.push_back(quit);
        for (SDL_Event& e : events) {
            // SDL answers 1 for a queued event, 0 for one an event filter dropped and a negative
            // number on failure, so a lost event shows up here and not as a puzzling gap in the
            // record.
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        form.run();
        return input_.seen;
    }

    // The click count matters to the input filter: it tells a first press from the second press of
    // a double click.
    static SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Only the key's symbol and modifiers are filled in; the scancode stays 0.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }

    player::SilentSink sound_;
    player::RecordingUrlOpener urls_;
    player::MemoryStore store_;
    RecordingInput input_;
};

TEST_F(WindowEvents, EveryButtonAndKeyReachesThePlayerButRightPressesAndTab) {
    const auto down = SDL_MOUSEBUTTONDOWN;
    const auto up = SDL_MOUSEBUTTONUP;
    // Of these 15 events 4 are held back: the first right press, and Tab pressed alone, with Shift
    // and with Ctrl and Shift. The right button's release, its press with a click count of 2,
    // Tab's release and Tab pressed with Alt go through.
    const std::vector<std::string> seen = deliver({
        button(down, SDL_BUTTON_RIGHT, 55, 135),
        button(up, SDL_BUTTON_RIGHT, 55, 135),
        button(down, SDL_BUTTON_RIGHT, 55, 135, 2),
        button(down, SDL_BUTTON_MIDDLE, 340, 135),
        button(up, SDL_BUTTON_MIDDLE, 340, 135),
        button(down, SDL_BUTTON_LEFT, 340, 135),
        button(up, SDL_BUTTON_LEFT, 340, 135),
        key(SDL_KEYDOWN, SDLK_TAB),
        key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT),
        key(SDL_KEYDOWN, SDLK_TAB, KMOD_LCTRL | KMOD_LSHIFT),
        key(SDL_KEYUP, SDLK_TAB),
        key(SDL_KEYDOWN, SDLK_TAB, KMOD_LALT),
        key(SDL_KEYDOWN, SDLK_RETURN),
        key(SDL_KEYUP, SDLK_ESCAPE),
        key(SDL_KEYDOWN, SDLK_a),
    });
    // Keys arrive as the player's codes, 9 for Tab, 13 for Return and 27 for Escape; the letter a
    // is still delivered, but with code 0.
    const std::vector<std::string> expected = {
        "right up at 55,135",
        "right down at 55,135",
        "middle down at 340,135",
        "middle up at 340,135",
        "left down at 340,135",
        "left up at 340,135",
        "key up 9",
        "key down 9",
        "key down 13",
        "key up 27",
        "key down 0",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowEvents, PointsArriveInStagePixels) {
    // At scale 2 the window's point 250,540 is halved to 125,270 on the stage.
    const std::vector<std::string> seen =
        deliver({button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 250, 540),
                 button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 250, 540)},
                {DrawingPath::WindowSurface, 2});
    EXPECT_EQ(seen, (std::vector<std::string>{"left down at 125,270", "left up at 125,270"}));
}

// Where each display has a scale of its own (Windows), the window follows it onto another.
TEST_F(WindowEvents, MovedToADisplayOfAnotherScaleThePointsFollowIt) {
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_DISPLAY_CHANGED;
    // For this window event data1 holds the index of the display the window is now on.
    moved.window.data1 = 1;
    // The same window point is pressed before the move and released after it. Display 1 has scale
    // 2, so 100,200 reaches the stage first as it is and then as 50,100; the order of the three
    // events is what the test rests on.
    const std::vector<std::string> seen = deliver(
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200), moved,
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 200)},
        {DrawingPath::WindowSurface, 1}, [](int display) { return display == 1 ? 2.0 : 1.0; });
    EXPECT_EQ(seen, (std::vector<std::string>{"left down at 100,200", "left up at 50,100"}));
}

// A kiosk maximizes the window to its whole screen (the dummy display's 1024 x 768): the
// window takes it all, and a click on the stage centred in it lands on what it shows.
TEST_F(WindowEvents, MaximizedByAKioskTheWindowFillsTheScreenAndClicksReachTheCentredStage) {
    SDL_Event maximized{};
    maximized.type = SDL_WINDOWEVENT;
    maximized.window.event = SDL_WINDOWEVENT_MAXIMIZED;
    // The stage of 460 x 370 leaves margins of 282 and 199 on the 1024 x 768 screen, so the click
    // goes to 337,334 and must come back as 55,135.
    const int x = (1024 - 460) / 2 + 55;
    const int y = (768 - 370) / 2 + 135;
    const std::vector<std::string> seen =
        deliver({maximized, button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y),
                 button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y)},
                {DrawingPath::WindowSurface, 1, true});
    EXPECT_EQ(seen, (std::vector<std::string>{"left down at 55,135", "left up at 55,135"}));
}

}  // namespace
}  // namespace mirtok::host
