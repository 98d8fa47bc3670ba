/*
 * Plays the game through simulated clicks and checks state, screen texts, marks, score and sounds
 * after the presses. A key press takes its value off the indicator and locks the human out until
 * the computer's answer is applied some frames later, so a test steps the clock with
 * waitForHumanTurn or pressKeyAndAwaitComputer before it looks at the answer. Where exact numbers
 * matter, start() is followed by standInForHost(), which answers from the scripted replies and
 * keeps the request texts in requests; elsewhere the real opponent plays. The last test builds the
 * player by hand to see the frames before the first deal.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/movie/game_fixture.h"

namespace mirtok::testing {
namespace {

using movie::layout::compBeginsButton;
using movie::layout::levelButton;
using movie::layout::newGameButton;

// After a plain start() the keys read 9 1 2, 3 4 5, 6 7 8 from the top row down and the indicator
// shows 30, so the sums in these tests can be worked by hand.
class GameFlow : public GameFixture {};

TEST_F(GameFlow, StartUpDealsWithTheStoredSettingsShown) {
    start();
    EXPECT_EQ(state().tabl, zeroDeal);  // the swap partner is drawn from the whole list
    EXPECT_EQ(state().ind, 30);
    EXPECT_EQ(indicatorText(), "30");
    EXPECT_EQ(key(0, 0).variable("digit").toText(), "9");
    EXPECT_EQ(key(2, 2).variable("digit").toText(), "8");
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(root().variable("leveltext").toText(), "3");
    EXPECT_EQ(score(), "0:0");
    EXPECT_EQ(root().child("snd")->timeline().currentFrame(), 1);  // "Sound off"
    EXPECT_EQ(state().isplayersmove, 1);
    EXPECT_EQ(state().gamestarted, 0);
    EXPECT_FALSE(game->player().animating());  // idle until someone clicks
}

TEST_F(GameFlow, EveryDealHoldsOneToNineAndAnIndicatorOfThirtyToThirtyFive) {
    store = {};
    session::HeadlessGame seeded(20261220, store);
    std::array<int, 6> indicators{};
    for (int game = 0; game < 300; ++game) {
        seeded.clickButton(newGameButton);
        std::array<int, 9> values{};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                values[static_cast<unsigned>(r * 3 + c)] = seeded.state().tabl[r][c];
            }
        }
        std::sort(values.begin(), values.end());
        ASSERT_EQ(values, (std::array<int, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        ASSERT_GE(seeded.state().ind, 30);
        ASSERT_LE(seeded.state().ind, 35);
        ++indicators[static_cast<unsigned>(seeded.state().ind - 30)];
    }
    for (int count : indicators) {
        // Six equally likely values over 300 deals give about 50 of each, so 20 leaves room for
        // chance but still catches a missing or rare value.
        EXPECT_GT(count, 20);  // every start value turns up
    }
}

TEST_F(GameFlow, DealFollowsTheDrawsExactly) {
    // The result is that of taking 1 to 9 in order and swapping place i with place j for i from 0
    // to 8. With j = 4 the list begins 5 2 3 4 1, then 5 1 3 4 2, and ends as 5 1 2 3 9 4 6 7 8;
    // with j = 0 throughout it would end as 9 1 2 3 4 5 6 7 8. Six times 0.5 is 3, hence 33.
    start({0.5});  // j = 4 at every step, and an indicator of 33
    EXPECT_EQ(state().tabl, (std::array<std::array<int, 3>, 3>{{{5, 1, 2}, {3, 9, 4}, {6, 7, 8}}}));
    EXPECT_EQ(state().ind, 33);
    start({0.9999});
    EXPECT_EQ(state().ind, 35);
}

// The human begins; the computer's answers come from the real channel and opponent.
TEST_F(GameFlow, HumanBeginsAndTheComputerAnswersInTheColumn) {
    start();
    game->clickKey(1, 2);  // the 5
    EXPECT_EQ(state().ind, 25);
    EXPECT_EQ(indicatorText(), "25");
    EXPECT_EQ(state().isplayersmove, 0);
    game->clickKey(0, 0);  // locked until the computer has answered
    EXPECT_EQ(state().ind, 25);

    ASSERT_TRUE(game->waitForHumanTurn());
    const int drow = root().variable("drow").toInt();
    EXPECT_EQ(root().variable("dcol").toInt(), 2) << "the answer lies in the human's column";
    EXPECT_EQ(state().ind, 25 - state().tabl[drow][2]);
    // The human must now answer in the row of the computer's key, which shows pink.
    const std::string row = std::to_string(drow);
    EXPECT_EQ(marked(), row + "0 " + row + "1 " + row + "2 ");
    EXPECT_TRUE(looseEquals(state().numline, drow));
    EXPECT_TRUE(shown("hint"));

    // Picks a row other than the computer's, whichever that was; row 2 wraps to 0.
    const int offRow = (drow + 1) % 3;
    const int before = state().ind;
    game->clickKey(offRow, 0);
    EXPECT_EQ(state().ind, before) << "a key off the row is ignored";
    game->clickKey(drow, 0);
    EXPECT_EQ(state().ind, before - state().tabl[drow][0]);
}

TEST_F(GameFlow, ComputerBeginsAndTheHumanAnswersInItsColumn) {
    start();
    standInForHost();
    // A reply is row, column and result, used in order, one to a request: here the 4, then the 3.
    // The first must be in place before the click, because the request goes out within
    // clickButton.
    replies = {{1, 1, 2}, {1, 0, 2}};
    game->clickButton(compBeginsButton);
    ASSERT_EQ(requests.size(), 1u);  // at once, with no pause
    // The text holds the nine keys row by row, the indicator, the kind of line, the line's number
    // and the level. Kind -1 with an empty number leaves the choice free, 0 names a column and 1 a
    // row. The level counts from 0, so 2 is the one shown as 3.
    EXPECT_EQ(requests[0], "9,1,2,3,4,5,6,7,8,30,-1,,2");
    ASSERT_TRUE(game->waitForHumanTurn());
    EXPECT_EQ(state().ind, 26);
    EXPECT_EQ(marked(), "01 11 21 ");
    EXPECT_EQ(state().compbegins, 1);

    game->clickKey(0, 0);  // not in column 1
    EXPECT_EQ(state().ind, 26);
    pressKeyAndAwaitComputer(2, 1);  // the 7, leaving 19
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "9,1,2,3,4,5,6,7,8,19,1,2,2") << "the computer must answer in row 2";
    EXPECT_EQ(state().ind, 16);
    EXPECT_EQ(marked(), "00 10 20 ");
}

TEST_F(GameFlow, RequestTextsOfAGameTheHumanBegan) {
    start();
    standInForHost();
    replies = {{2, 0, 2}};
    pressKeyAndAwaitComputer(0, 0);  // the 9
    ASSERT_EQ(requests.size(), 1u);
    // A human who began is held to rows and the computer to columns, so the line sent is kind 0,
    // column 0, where the 9 was pressed; 30 - 9 = 21.
    EXPECT_EQ(requests[0], "9,1,2,3,4,5,6,7,8,21,0,0,2");
    EXPECT_EQ(commands[0], "iswin");
}

// 30 - 9 - 6 - 8 - 2 - 2 - 2 - 1: the human's last press reaches zero.
TEST_F(GameFlow, HumanReachingZeroWins) {
    start();
    standInForHost();
    // The stored setting is sound off, which would leave soundsStarted empty.
    game->clickSoundToggle();
    replies = {{2, 0, 2}, {0, 2, 2}, {0, 2, 2}};
    pressKeyAndAwaitComputer(0, 0);
    pressKeyAndAwaitComputer(2, 2);
    pressKeyAndAwaitComputer(0, 2);
    EXPECT_EQ(state().ind, 1);
    game->soundsStarted().clear();
    game->clickKey(0, 1);
    EXPECT_EQ(indicatorText(), "0");
    EXPECT_TRUE(shown("youwon"));
    EXPECT_TRUE(shown("gameover"));
    EXPECT_EQ(score(), "1:0");
    EXPECT_EQ(state().gameended, 1);
    EXPECT_EQ(game->soundsStarted(), (std::vector<std::string>{"humanmove", "won"}));
    game->clickKey(0, 1);
    EXPECT_EQ(state().ind, 0) << "no key works after the end";
}

TEST_F(GameFlow, HumanGoingBelowZeroLoses) {
    start();
    standInForHost();
    game->clickSoundToggle();
    replies = {{1, 0, 2}, {2, 2, 2}};
    pressKeyAndAwaitComputer(0, 0);  // 21, the computer's 3: 18, row 1
    pressKeyAndAwaitComputer(1, 2);  // 13, the computer's 8: 5, row 2
    game->soundsStarted().clear();
    game->clickKey(2, 0);  // the 6
    EXPECT_EQ(indicatorText(), "-1");
    EXPECT_TRUE(shown("youlost"));
    EXPECT_TRUE(shown("gameover"));
    EXPECT_EQ(score(), "0:1");
    EXPECT_EQ(game->soundsStarted(), (std::vector<std::string>{"humanmove", "lost"}));
}

TEST_F(GameFlow, ComputerOvershootingLosesWithTheIndicatorUnchanged) {
    start();
    standInForHost();
    game->clickSoundToggle();
    replies = {{1, 0, 2}, {0, 2, 2}, {0, 0, 0}};
    pressKeyAndAwaitComputer(0, 0);  // 21, then 3: 18, row 1
    pressKeyAndAwaitComputer(1, 2);  // 13, then 2: 11, row 0
    game->soundsStarted().clear();
    pressKeyAndAwaitComputer(0, 0);  // 2, then the computer's 9 overshoots
    // The state takes the full sum, 2 - 9 = -7, though the text does not, so neither check can
    // stand in for the other.
    EXPECT_EQ(state().ind, -7);
    EXPECT_EQ(indicatorText(), "2") << "the indicator keeps the value before the computer's press";
    EXPECT_TRUE(shown("youwon"));
    EXPECT_TRUE(shown("gameover"));
    EXPECT_FALSE(shown("hint"));
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(score(), "1:0");
    EXPECT_EQ(state().gameended, 1);
    EXPECT_EQ(game->soundsStarted(), (std::vector<std::string>{"humanmove", "won"}));
}

// The computer reaching exactly zero does not end the game: the loss is announced and
// counted once, and the human's next press, necessarily below zero, only adds "Game over!".
TEST_F(GameFlow, ComputerReachingZeroLeavesTheHumanToOvershoot) {
    start();
    standInForHost();
    game->clickSoundToggle();
    // Result 2 lets the game go on; 1 announces the human's loss while the indicator may still be
    // above zero. The second 1 arrives after the loss was counted and must not count it again.
    replies = {{2, 0, 2}, {0, 2, 1}, {1, 1, 1}};
    pressKeyAndAwaitComputer(0, 0);  // 21, then 6: 15, row 2
    game->soundsStarted().clear();
    pressKeyAndAwaitComputer(2, 2);  // 7, then 2: 5, announced as a forced win
    EXPECT_TRUE(shown("youlost"));
    EXPECT_FALSE(shown("gameover")) << "the indicator is still above zero";
    EXPECT_EQ(score(), "0:1");
    EXPECT_EQ(marked(), "00 01 02 ") << "the marked line still works";
    EXPECT_EQ(game->soundsStarted(), (std::vector<std::string>{"humanmove", "lost"}))
        << "the loss sound takes the place of the computer's key sound";

    game->soundsStarted().clear();
    pressKeyAndAwaitComputer(0, 1);  // 4, then the computer's 4 reaches zero
    EXPECT_EQ(indicatorText(), "0");
    EXPECT_EQ(state().gameended, 0);
    EXPECT_EQ(state().isplayersmove, 1);
    EXPECT_EQ(score(), "0:1");
    EXPECT_EQ(game->soundsStarted(), (std::vector<std::string>{"humanmove", "compmove"}));

    game->soundsStarted().clear();
    game->clickKey(1, 0);
    EXPECT_EQ(indicatorText(), "-3");
    EXPECT_TRUE(shown("gameover"));
    EXPECT_EQ(score(), "0:1") << "a lost game counts once";
    // The loss was already sounded when it was announced, so the press that ends the game adds
    // only its own key sound.
    EXPECT_EQ(game->soundsStarted(), (std::vector<std::string>{"humanmove"}));
}

TEST_F(GameFlow, FirstPressMayBeAnyKeyAndAKeyMayBePressedAgain) {
    start();
    standInForHost();
    replies = {{2, 2, 2}};
    pressKeyAndAwaitComputer(2, 2);  // 22, then the same 8: 14, row 2
    EXPECT_EQ(state().ind, 14);
    game->clickKey(2, 2);  // the very key the computer just pressed
    EXPECT_EQ(state().ind, 6);
}

TEST_F(GameFlow, CompBeginsWorksOnlyOnAFreshDeal) {
    start();
    standInForHost();
    replies = {{0, 0, 2}};
    game->clickKey(1, 1);
    // The press on the 4 has started the game, so this button is refused both while the answer is
    // pending and once the turn is back. The single request counted below belongs to that press.
    game->clickButton(compBeginsButton);
    EXPECT_EQ(state().compbegins, 0);
    game->waitForHumanTurn();
    game->clickButton(compBeginsButton);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(state().compbegins, 0);
}

TEST_F(GameFlow, LevelCyclesOutsideAGameOnly) {
    start();
    standInForHost();
    std::string shownLevels;
    // leveltext shows level + 1, and the level runs from 0 to 8: from 2, nine clicks go through 3
    // to 8, then 0, 1 and back to 2.
    for (int i = 0; i < 9; ++i) {
        game->clickButton(levelButton);
        shownLevels += root().variable("leveltext").toText();
    }
    EXPECT_EQ(shownLevels, "456789123");
    EXPECT_EQ(state().level, 2);

    replies = {{2, 0, 2}, {0, 2, 2}, {0, 2, 2}};
    game->clickButton(levelButton);  // level 3, shown as 4
    pressKeyAndAwaitComputer(0, 0);
    game->clickButton(levelButton);
    EXPECT_EQ(root().variable("leveltext").toText(), "4") << "no level change during a game";
    EXPECT_EQ(requests.back().substr(requests.back().rfind(',') + 1), "3");
    pressKeyAndAwaitComputer(2, 2);
    pressKeyAndAwaitComputer(0, 2);
    game->clickKey(0, 1);  // reaches zero: the human wins at level 4
    EXPECT_EQ(score(), "1:0");

    game->clickButton(levelButton);  // after the end it works, and leaves the banners
    EXPECT_EQ(root().variable("leveltext").toText(), "5");
    EXPECT_EQ(score(), "0:0") << "the scores of the level now shown";
    EXPECT_TRUE(shown("youwon"));
    // The click above moved on to level 4; eight more give (4 + 8) % 9 = 3, the level of the win,
    // whose score was kept apart.
    for (int i = 0; i < 8; ++i) {
        game->clickButton(levelButton);
    }
    EXPECT_EQ(score(), "1:0");
}

TEST_F(GameFlow, NewGameClearsTheBannersAndTheMarks) {
    start();
    standInForHost();
    replies = {{1, 0, 1}};
    pressKeyAndAwaitComputer(0, 0);
    EXPECT_TRUE(shown("youlost"));
    EXPECT_NE(marked(), "");
    game->clickButton(newGameButton);
    EXPECT_FALSE(shown("youlost"));
    EXPECT_EQ(marked(), "");
    EXPECT_EQ(state().gamestarted, 0);
    EXPECT_EQ(state().isplayersmove, 1);
    EXPECT_EQ(score(), "0:1") << "scores last for the run";
}

TEST_F(GameFlow, ExitAsksTheHostToCloseAndThenStoresTheLevel) {
    // Wraps a memory store and notes at each write how many close requests the game has made: 1 if
    // the host was asked first, 0 if the write came first. It stays -1 if nothing is written.
    struct OrderStore final : player::LocalStore {
        const session::HeadlessGame* game = nullptr;
        int closesAtWrite = -1;
        player::MemoryStore inner;
        player::StoreData read(std::string_view n) const override { return inner.read(n); }
        bool write(std::string_view n, const player::StoreData& d) override {
            closesAtWrite = game->closeRequests();
            return inner.write(n, d);
        }
    } order;
    session::HeadlessGame g(1, order);
    // The game needs the store in its constructor, so the pointer can only be set afterwards, and
    // must be set before the first write, which reads through it.
    order.game = &g;
    g.clickButton(levelButton);
    g.clickButton(movie::layout::exitButton);
    EXPECT_EQ(g.closeRequests(), 1);
    EXPECT_EQ(order.closesAtWrite, 1) << "the level is written after \"exit\" was raised";
    EXPECT_EQ(order.inner.read("mirtok").at("calclevel"), 3);
}

TEST_F(GameFlow, ButtonsActOnReleaseOverTheSameButtonOnly) {
    start();
    const auto centre = movie::layout::keyCentre;
    game->player().mouseDown(centre(0, 0));
    game->player().mouseUp(centre(0, 1));
    game->player().mouseDown({400, 200});
    game->player().mouseUp(centre(0, 0));
    game->player().mouseDown(centre(0, 0));
    game->player().mouseUp({90, 135});  // the gap between the first two keys
    EXPECT_EQ(state().ind, 30);
    // Key centres are 70 apart and the first is at 55, 135, so the first two points lie halfway to
    // its neighbours. The third is 24.5 out on both axes, where the corner is rounded away.
    for (const player::Point gapOrCorner :
         {player::Point{90, 135}, player::Point{55, 170}, player::Point{30.5, 110.5}}) {
        game->clickAt(gapOrCorner);
    }
    EXPECT_EQ(state().ind, 30);
    game->clickAt({55 + 24, 135 - 20});  // inside the square, off the rounded corner
    EXPECT_EQ(state().ind, 21);
}

TEST_F(GameFlow, MoreGamesOpensTheGamesPage) {
    start();
    game->clickButton(movie::layout::moreGamesButton);
    ASSERT_EQ(game->urlsOpened().size(), 1u);
    EXPECT_TRUE(game->urlsOpened()[0].ends_with("?from_calculator"));
}

// Many whole games through the real channel and opponent: every game ends with a banner,
// and the computer never answers outside the line it was given.
TEST_F(GameFlow, WholeGamesAgainstTheRealOpponent) {
    session::HeadlessGame g(99, store);
    std::mt19937 human(5);
    for (int gameNo = 0; gameNo < 60; ++gameNo) {
        g.clickButton(newGameButton);
        if (gameNo % 2) {
            g.clickButton(compBeginsButton);
            ASSERT_TRUE(g.waitForHumanTurn());
        }
        // Each press takes off at least 1, so the loop ends even when the computer stops at
        // exactly zero: the human's next key then goes below it.
        while (!g.state().gameended) {
            std::vector<std::pair<int, int>> allowed;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    // numline is a column if the computer began and a row if the human did. Until
                    // gamestarted is set it is not consulted and all nine keys are open.
                    const bool inLine =
                        looseEquals(g.state().compbegins ? player::Value(c) : player::Value(r),
                                    g.state().numline);
                    if (!g.state().gamestarted || inLine) {
                        allowed.emplace_back(r, c);
                    }
                }
            }
            const auto [r, c] = allowed[human() % allowed.size()];
            g.clickKey(r, c);
            if (!g.state().gameended) {
                ASSERT_TRUE(g.waitForHumanTurn());
                // The computer answers across the human's line: in the row of the human's key if
                // the computer began, in its column if not.
                if (g.state().compbegins) {
                    ASSERT_EQ(g.root().variable("drow").toInt(), r);
                } else {
                    ASSERT_EQ(g.root().variable("dcol").toInt(), c);
                }
            }
        }
        ASSERT_TRUE(g.root().child("youwon") || g.root().child("youlost"));
    }
    EXPECT_TRUE(g.errors().empty());
}

}  // namespace
}  // namespace mirtok::testing

namespace mirtok::testing {
namespace {

// Builds the player and the movie directly, so that the moment between construction and the first
// tick can be examined.
TEST(StartUp, DealsOnTheSecondFrameAndStopsThere) {
    player::ManualClock clock;
    player::SeededRandom random(3);
    player::RecordingSink sound;
    player::MemoryStore store;
    player::RecordingUrlOpener urls;
    player::Player p({clock, random, sound, store, urls}, movie::Movie::rootFrames);
    std::vector<std::u16string> commands;
    p.setCommandHandler([&commands](std::u16string_view name, std::u16string_view) {
        commands.emplace_back(name);
    });
    movie::Movie m(p);
    EXPECT_FALSE(p.root().child("wait")->timeline().isPlaying()) << "the pacing clips stand still";
    EXPECT_FALSE(p.root().child("hostreply")->timeline().isPlaying());
    EXPECT_EQ(p.root().timeline().currentFrame(), 1);
    EXPECT_TRUE(p.root().variable("leveltext").isUndefined()) << "nothing dealt yet";
    p.tick();
    EXPECT_EQ(p.root().timeline().currentFrame(), 2);
    EXPECT_EQ(p.root().variable("leveltext").toText(), "3");
    EXPECT_FALSE(p.root().timeline().isPlaying());
    p.tick();
    EXPECT_EQ(p.root().timeline().currentFrame(), 2) << "the root stays on its second frame";
    EXPECT_TRUE(commands.empty()) << "the human begins: no request";
}

}  // namespace
}  // namespace mirtok::testing
