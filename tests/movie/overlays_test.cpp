/*
 * Checks what is laid over the keys: the help panel, the hint ring, the pink marks and the end
 * banners, along with the sound switch. Each test starts from the fixed deal with the scripted
 * host in place, so the computer's answer and its frame are known. Some tests click their way to
 * an overlay, others call the movie's own methods to reach it without playing a game.
 */
#include "tests/movie/game_fixture.h"

namespace mirtok::testing {
namespace {

using movie::layout::helpButton;
using movie::layout::newGameButton;

class Overlays : public GameFixture {
  protected:
    void SetUp() override {
        start();
        standInForHost();
    }
    // True only if the button group, the sound switch and all nine keys are visible, so a false
    // result means at least one is hidden, not that all are.
    bool controlsShown() {
        bool all = root().child("buttons")->visible() && root().child("snd")->visible();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                all = all && key(r, c).visible();
            }
        }
        return all;
    }
};

TEST_F(Overlays, HelpHidesTheControlsAndClosesByOkEnterOrEscape) {
    game->player().keyDown(player::keyEnter);  // closed: Enter and Escape do nothing
    game->player().keyUp(player::keyEscape);
    EXPECT_FALSE(shown("help"));

    game->clickButton(helpButton);
    ASSERT_TRUE(shown("help"));
    EXPECT_EQ(game->player().layer(movie::layout::helpLayer)->name(), "help");
    EXPECT_FALSE(controlsShown());
    game->clickKey(0, 0);
    game->clickButton(newGameButton);
    game->clickSoundToggle();
    EXPECT_EQ(state().ind, 30) << "nothing under the panel takes a click";
    EXPECT_EQ(state().sounden, 0);

    game->clickAt({415, 337});  // OK
    EXPECT_FALSE(shown("help"));
    EXPECT_TRUE(controlsShown());

    game->clickButton(helpButton);
    game->player().keyUp(player::keyEnter);  // Enter acts as it goes down, not up
    EXPECT_TRUE(shown("help"));
    game->player().keyDown(player::keyEnter);
    EXPECT_FALSE(shown("help"));

    game->clickButton(helpButton);
    game->player().keyDown(player::keyEscape);  // Escape acts as it comes up
    EXPECT_TRUE(shown("help"));
    game->player().keyUp(player::keyEscape);
    EXPECT_FALSE(shown("help"));
    EXPECT_TRUE(controlsShown());
}

TEST_F(Overlays, ComputerPressesUnderAnOpenHelp) {
    replies = {{2, 0, 2}};
    game->clickKey(0, 0);
    game->step(5);
    game->clickButton(helpButton);
    // With the 5 ticks before the panel opened this makes 23. The answer is applied 20 ticks after
    // the press, 17 until the request and 3 more, so it falls while the panel is open: 30 - 9 - 6
    // = 15.
    game->step(18);
    EXPECT_EQ(state().ind, 15);
    EXPECT_TRUE(shown("hint"));
    game->player().keyDown(player::keyEnter);
    EXPECT_EQ(marked(), "20 21 22 ");
}

TEST_F(Overlays, HintRingSitsOnTheComputersKeyForFourteenFrames) {
    replies = {{2, 0, 2}};
    game->clickKey(0, 0);
    ASSERT_TRUE(game->waitForHumanTurn());
    player::Clip* hint = game->player().layer(movie::layout::hintLayer);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->position().x, 55);
    EXPECT_EQ(hint->position().y, 275);
    EXPECT_EQ(hint->timeline().currentFrame(), 1);
    // The ring is on frame 1 at the tick that applies the answer, so 13 more ticks bring its last
    // visible frame, 14.
    game->step(13);
    ASSERT_TRUE(shown("hint"));
    EXPECT_EQ(game->player().layer(movie::layout::hintLayer)->timeline().currentFrame(), 14);
    game->step();
    EXPECT_FALSE(shown("hint")) << "frame 15 takes the ring away";
}

// The first argument is 1 for a row, 0 for a column and anything else here for none; the line
// number may be a number or text. Each call replaces the marks of the one before, so the cases
// need no clearing between them.
TEST_F(Overlays, MarkRedMarksOneLineOrNone) {
    const struct {
        player::Value rowCol, num;
        const char* marked;
    } cases[] = {{1, 0, "00 01 02 "},   {1, "2", "20 21 22 "}, {0, 1, "01 11 21 "},
                 {0, "0", "00 10 20 "}, {-1, 1, ""},           {{}, {}, ""}};
    for (const auto& c : cases) {
        game->movie().markRed(c.rowCol, c.num);
        EXPECT_EQ(marked(), c.marked);
    }
    game->movie().markRed(1, 1);
    EXPECT_EQ(key(1, 2).variable("digit1").toText(), "5") << "the pink copy shows the key's value";
}

TEST_F(Overlays, BannersShareALayerAndNewGameRemovesThemAll) {
    game->movie().showYouWon(true);
    EXPECT_TRUE(shown("youwon"));
    EXPECT_TRUE(shown("gameover"));
    game->movie().showYouLost(true);  // the same layer: the won banner goes
    EXPECT_FALSE(shown("youwon"));
    EXPECT_TRUE(shown("youlost"));
    game->clickButton(newGameButton);
    EXPECT_FALSE(shown("youlost"));
    EXPECT_FALSE(shown("gameover"));
}

TEST_F(Overlays, SoundOffPlaysNothing) {
    // Result 1 also announces a loss, so the key sounds and the loss sound are all put to the
    // test.
    replies = {{1, 0, 1}};
    game->clickKey(0, 0);
    game->waitForHumanTurn();
    EXPECT_TRUE(game->soundsStarted().empty());
    game->clickSoundToggle();
    EXPECT_EQ(root().child("snd")->timeline().currentFrame(), 2);
    game->clickSoundToggle();
    EXPECT_EQ(root().child("snd")->timeline().currentFrame(), 1);
}

}  // namespace
}  // namespace mirtok::testing
