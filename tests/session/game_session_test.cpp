// The policy every front end stands on, played through the headless game's session.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "movie/stage_layout.h"
#include "player/local_store.h"
#include "tools/headless_game.h"

namespace mirtok::session {
namespace {

using Kind = InputEvent::Kind;
using Button = InputEvent::MouseButton;

// Sets kind, button and place; the key code keeps its default, as mouse events have no use for it.
InputEvent press(Kind kind, player::Point at, Button button = Button::Left) {
    InputEvent e;
    e.kind = kind;
    e.button = button;
    e.at = at;
    return e;
}

// Keeps only the kind of each call, which is enough to tell what passed the session's filter and
// in what order.
struct RecordingInput final : player::PlayerInput {
    std::vector<Kind> seen;
    void mouseDown(player::Point, player::MouseButton) override { seen.push_back(Kind::MouseDown); }
    void mouseUp(player::Point, player::MouseButton) override { seen.push_back(Kind::MouseUp); }
    void keyDown(int) override { seen.push_back(Kind::KeyDown); }
    void keyUp(int) override { seen.push_back(Kind::KeyUp); }
};

class GameSessionTest : public ::testing::Test {
  protected:
    // The order of these members matters: the game is built on the store and the reference is
    // taken from the game, so each must be declared after what it needs.
    player::MemoryStore store;
    HeadlessGame game{7, store};
    GameSession& session = game.session();
    int draws = 0;
    // Gives back the session's own answer and counts the callbacks, so a test can check that the
    // two agree.
    bool draw(bool force = false) {
        return session.drawIfChanged([this](const player::Clip&) { ++draws; }, force);
    }
};

TEST_F(GameSessionTest, FiltersBeforeDelivering) {
    RecordingInput target;
    const player::Point key = movie::layout::keyCentre(0, 0);
    // True means the session kept the event to itself, false that it went on to the target: the
    // right button's press is held back, its release is not.
    EXPECT_TRUE(session.input(press(Kind::MouseDown, key, Button::Right), &target));
    EXPECT_FALSE(session.input(press(Kind::MouseUp, key, Button::Right), &target));
    InputEvent tab;
    tab.keyCode = keyTab;
    EXPECT_TRUE(session.input(tab, &target));
    EXPECT_FALSE(session.input(press(Kind::MouseDown, key), &target));
    EXPECT_EQ(target.seen, (std::vector<Kind>{Kind::MouseUp, Kind::MouseDown}));
}

TEST_F(GameSessionTest, DrawsOnlyWhenThePictureChanged) {
    EXPECT_TRUE(draw()) << "the first picture";
    EXPECT_FALSE(draw()) << "nothing moved";
    EXPECT_TRUE(draw(true)) << "an expose forces it";
    session.forgetPicture();
    EXPECT_TRUE(draw()) << "a forgotten picture is drawn again";
    game.clickKey(0, 0);
    EXPECT_TRUE(draw()) << "the press changed the stage";
    // Five calls were to draw and one was not, but the count shows
    EXPECT_EQ(draws, 4);
}

TEST_F(GameSessionTest, AFailedPictureIsReportedAndDrawnAgain) {
    // The callback's exception does not leave drawIfChanged: it comes back as false, and the
    // message lands in the game's errors.
    EXPECT_FALSE(session.drawIfChanged(
        [](const player::Clip&) { throw std::runtime_error("the surface is gone"); }));
    ASSERT_EQ(game.errors().size(), 1u);
    EXPECT_EQ(game.errors()[0], "the surface is gone");
    // Nothing on the stage has changed since, so only the failure itself can be the reason for
    // this draw.
    EXPECT_TRUE(draw()) << "the failed picture does not count as shown";
}

TEST_F(GameSessionTest, TheMoviesExitEndsTheGameAndItsInput) {
    EXPECT_FALSE(session.ended());
    game.clickButton(movie::layout::exitButton);
    ASSERT_TRUE(session.ended());
    // The due time is an optional; empty means there is no next frame to wait for.
    EXPECT_FALSE(session.nextFrameDueMs()) << "an ended game asks for no frame";
    RecordingInput target;
    // The same left press on a key is delivered while the game runs, so an empty record can only
    // come from the game having ended.
    session.input(press(Kind::MouseDown, movie::layout::keyCentre(0, 0)), &target);
    EXPECT_TRUE(target.seen.empty()) << "nothing reaches an ended game";
}

}  // namespace
}  // namespace mirtok::session
