#include "tests/movie/game_fixture.h"

namespace mirtok::testing {
namespace {

using movie::layout::compBeginsButton;
using movie::layout::newGameButton;

class Pacing : public GameFixture {
  protected:
    void SetUp() override {
        start();
        standInForHost();
    }
    int ticksUntil(const std::function<bool()>& condition, int limit = 100) {
        for (int t = 1; t <= limit; ++t) {
            game->step();
            if (condition()) {
                return t;
            }
        }
        return -1;
    }
    player::Clip& wait() { return *root().child("wait"); }
    player::Clip& hostreply() { return *root().child("hostreply"); }
};

// Ticks from the one on which the press is handled: the pause begins on the next, the
// request leaves two frames after a full second, the key shows three ticks after that.
TEST_F(Pacing, RequestLeavesASecondAndTwoFramesAfterThePress) {
    replies = {{2, 0, 2}};
    game->clickKey(0, 0);
    const double pressedAt = game->nowMs();
    EXPECT_EQ(ticksUntil([&] { return !requests.empty(); }), 17);
    EXPECT_NEAR(game->nowMs() - pressedAt, 1000 + 2 * 1000.0 / 15, 0.01);
    EXPECT_EQ(ticksUntil([&] { return state().isplayersmove == 1; }), 3);
    EXPECT_EQ(state().ind, 15);
    game->step();
    EXPECT_EQ(wait().timeline().currentFrame(), 1);
    EXPECT_FALSE(wait().timeline().isPlaying());
    EXPECT_EQ(hostreply().timeline().currentFrame(), 1);
    EXPECT_FALSE(hostreply().timeline().isPlaying());
    game->step(14);
    EXPECT_FALSE(game->player().animating()) << "idle once the hint ring is gone";
}

TEST_F(Pacing, PauseIsMeasuredOnTheMillisecondClock) {
    game->clickKey(0, 0);
    game->step(3);
    // A late frame clock: half a second goes by between two ticks.
    game->advanceClock(500);
    EXPECT_EQ(ticksUntil([&] { return !requests.empty(); }), 7);
}

TEST_F(Pacing, CompBeginsAnswersWithNoPause) {
    replies = {{1, 1, 2}};
    game->clickButton(compBeginsButton);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(ticksUntil([&] { return state().isplayersmove == 1; }), 3);
}

TEST_F(Pacing, SecondCompBeginsStillGivesOnePress) {
    replies = {{1, 1, 2}, {1, 1, 2}};
    game->clickButton(compBeginsButton);
    game->step();
    game->clickButton(compBeginsButton);
    EXPECT_EQ(requests.size(), 2u);
    game->step(40);
    EXPECT_EQ(state().ind, 26) << "the 4 pressed once";
}

TEST_F(Pacing, NewGameDuringThePauseSendsNoRequest) {
    replies = {{2, 0, 2}};
    game->clickKey(0, 0);
    game->step(8);
    game->clickButton(newGameButton);
    game->step(60);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(state().ind, 30);
    EXPECT_EQ(state().isplayersmove, 1);
    game->clickKey(0, 1);  // the human may begin the new game at once
    EXPECT_EQ(state().ind, 29);
}

TEST_F(Pacing, NewGameAfterTheRequestDropsTheAnswer) {
    replies = {{2, 0, 2}};
    game->clickKey(0, 0);
    game->step(18);  // the request is out, the answer not yet applied
    ASSERT_EQ(requests.size(), 1u);
    game->clickButton(newGameButton);
    game->step(60);
    EXPECT_EQ(state().ind, 30);
    EXPECT_EQ(marked(), "");
    EXPECT_FALSE(shown("hint"));
}

TEST_F(Pacing, HostThatNeverAnswersLeavesTheGameWaitingUntilNewGame) {
    game->clickKey(0, 0);
    game->step(2000);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(state().isplayersmove, 0);
    EXPECT_TRUE(hostreply().timeline().isPlaying());
    game->clickKey(1, 0);
    EXPECT_EQ(state().ind, 21);
    game->clickSoundToggle();  // still works while waiting
    EXPECT_EQ(state().sounden, 1);

    game->clickButton(newGameButton);
    EXPECT_EQ(state().isplayersmove, 1);
    EXPECT_FALSE(hostreply().timeline().isPlaying());
}

TEST_F(Pacing, AnswerArrivingOnALaterFrameIsFoundAtTheNextTest) {
    game->clickKey(0, 0);
    game->step(25);
    ASSERT_EQ(requests.size(), 1u);
    game->player().SetVariable(u"dcol", u"0");
    game->player().SetVariable(u"dres", u"2");
    game->player().SetVariable(u"DROW", u"1");  // names match without regard to case
    EXPECT_EQ(ticksUntil([&] { return state().isplayersmove == 1; }), 2);
    EXPECT_EQ(state().ind, 18);
}

}  // namespace
}  // namespace mirtok::testing
