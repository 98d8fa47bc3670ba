/*
 * Plays seeded headless games and checks the texts and buttons read from them against the game's
 * own state. One reading is taken before an action and another after it, and whatHappened turns
 * the pair into news, so the earlier reading has to be kept. Presses go through an item's id to a
 * click at the middle of its area, which checks the area along with the text. Two tests build
 * their readings by hand, one for the news and one for the JSON text.
 */
#include <gtest/gtest.h>

#include <string>

#include "movie/stage_layout.h"
#include "player/local_store.h"
#include "tools/headless_game.h"
#include "web/accessible_layer.h"
#include "web/browser_game.h"

namespace mirtok::web {
namespace {

namespace layout = movie::layout;
using session::HeadlessGame;

// The pointer leads into state.items, so it holds only while that reading lives; on a temporary
// reading it is good within the same expression. An absent id gives null, which tests also use to
// show that something is not on the layer.
const LayerItem* item(const LayerState& state, std::string_view id) {
    for (const LayerItem& i : state.items) {
        if (i.id == id) {
            return &i;
        }
    }
    return nullptr;
}

// Row first, then column: the last key of the middle row is "bt12". The stage's key clips go by
// the same names.
std::string keyId(int row, int column) {
    return "bt" + std::to_string(row) + std::to_string(column);
}

player::Point centreOf(const LayerItem& i) {
    return {i.area.x + i.area.width / 2, i.area.y + i.area.height / 2};
}

// What the layer's control does is a click at its place: the same press as the mouse's.
void activate(HeadlessGame& game, const LayerState& state, std::string_view id) {
    const LayerItem* control = item(state, id);
    // A fatal assertion returns from this helper alone: the click is skipped, but the calling test
    // carries on with its next step.
    ASSERT_NE(control, nullptr) << id;
    game.clickAt(centreOf(*control));
}

LayerState read(HeadlessGame& game) {
    return readLayer(game.session());
}

// The store stands before the game because members are built in the order they are declared, and
// the game's constructor is given the store.
struct Fixture {
    player::MemoryStore store;
    HeadlessGame game;
    explicit Fixture(std::uint32_t seed) : game(seed, store) {}
};

TEST(AccessibleLayer, HoldsTheDealAsTheStageShowsIt) {
    Fixture f(5);
    const LayerState s = read(f.game);
    ASSERT_NE(item(s, "indicator"), nullptr);
    EXPECT_EQ(item(s, "indicator")->text, "Indicator: " + std::to_string(f.game.state().ind));
    EXPECT_EQ(item(s, "turn")->text, "Your turn: any key.");
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const LayerItem* key = item(s, keyId(r, c));
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->kind, LayerItem::Kind::Button);
            EXPECT_EQ(key->text, std::to_string(f.game.state().tabl[r][c]));
            EXPECT_TRUE(key->enabled) << "the first press may be any key";
        }
    }
    const struct {
        const char* id;
        const char* text;
        bool enabled;
    } controls[] = {{"new-game", "New Game", true},     {"comp-begins", "Comp. begins", true},
                    {"level-button", "Level", true},    {"help", "Help", true},
                    {"more-games", "More Games", true}, {"exit", "Exit", true},
                    {"sound", "Sound off", true}};
    for (const auto& c : controls) {
        const LayerItem* control = item(s, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->text, c.text);
        EXPECT_EQ(control->enabled, c.enabled) << c.id;
    }
    EXPECT_EQ(item(s, "level")->text, "Level: 3") << "the level when none is stored";
    EXPECT_EQ(item(s, "score")->text, "Score: Hum. 0, Comp. 0");
    EXPECT_EQ(item(s, "banner-result"), nullptr);
    EXPECT_EQ(item(s, "help-ok"), nullptr);
}

// Each control's place is the stage button's: a click at its middle is the press it names.
TEST(AccessibleLayer, EachKeysPlaceIsThatKeysPress) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // A new game for each key: a fresh deal takes any key, while a later press would meet
            // a restricted set.
            Fixture f(12);
            const LayerState before = read(f.game);
            activate(f.game, before, keyId(r, c));
            const int value = f.game.state().tabl[r][c];
            EXPECT_EQ(f.game.state().ind, before.ind - value) << keyId(r, c);
            // With 30 on the indicator and a 7 on the key, the news must be "You pressed 7. 23
            // left." No time passes between the two readings, so the computer's answer is not in
            // it.
            EXPECT_EQ(whatHappened(before, read(f.game)),
                      std::vector<std::string>{"You pressed " + std::to_string(value) + ". " +
                                               std::to_string(before.ind - value) + " left."})
                << keyId(r, c);
        }
    }
}

// The keys it calls pressable are the pink ones, and the game takes exactly those.
TEST(AccessibleLayer, TellsTheComputersPressAndTheKeysThatMayFollow) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        Fixture f(seed);
        f.game.clickKey(1, 1);
        // Read after the human press and before the wait, so that the drop in the indicator from
        // here to the next reading is the computer's press alone.
        LayerState before = read(f.game);
        EXPECT_EQ(item(before, "turn")->text, "The computer's turn.");
        f.game.waitForHumanTurn();
        const LayerState after = read(f.game);
        if (after.ended) {
            continue;  // the computer went below zero: another test's case
        }
        std::vector<int> allowed;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const LayerItem* key = item(after, keyId(r, c));
                // The key's clip on the stage is asked directly, so the layer's enabled flag is
                // checked against what is drawn: a key counts as pink when its digit1 variable has
                // a text.
                const bool pink =
                    !f.game.root().child(keyId(r, c))->variable("digit1").toText().empty();
                EXPECT_EQ(key->enabled, pink) << "seed " << seed << ", " << keyId(r, c);
                if (key->enabled) {
                    allowed.push_back(f.game.state().tabl[r][c]);
                }
            }
        }
        // The message below indexes three entries, so the count must hold first. They were
        // gathered row by row, the order in which the turn text names them.
        ASSERT_EQ(allowed.size(), 3u);
        const std::string turn = "Your turn: " + std::to_string(allowed[0]) + ", " +
                                 std::to_string(allowed[1]) + " or " + std::to_string(allowed[2]) +
                                 ".";
        EXPECT_EQ(item(after, "turn")->text, turn);
        const std::vector<std::string> news = whatHappened(before, after);
        ASSERT_FALSE(news.empty());
        EXPECT_EQ(news[0], "The computer pressed " + std::to_string(before.ind - after.ind) + ". " +
                               std::to_string(after.ind) + " left. " + turn)
            << "seed " << seed;

        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // The same seed and first press bring back the same position, so each of the nine
                // keys is tried from it with nothing left over from the key before.
                Fixture g(seed);
                g.game.clickKey(1, 1);
                g.game.waitForHumanTurn();
                const LayerState now = read(g.game);
                activate(g.game, now, keyId(r, c));
                // A changed indicator is the sign that a press was taken: an enabled key must move
                // it and a disabled one must not. This rests on no key bearing a 0.
                EXPECT_EQ(g.game.state().ind != now.ind, item(now, keyId(r, c))->enabled)
                    << "seed " << seed << ", " << keyId(r, c);
            }
        }
    }
}

// Plays the first pressable key until the game is over; returns the news of the last step.
std::vector<std::string> playToTheEnd(HeadlessGame& game) {
    std::vector<std::string> news;
    // The limit of 40 turns keeps a game that does not end from looping forever; the caller then
    // finds ended false and fails.
    for (int turn = 0; turn < 40 && !game.state().gameended; ++turn) {
        LayerState before = read(game);
        for (const LayerItem& i : before.items) {
            if (i.id.starts_with("bt") && i.enabled) {
                game.clickAt(centreOf(i));
                break;
            }
        }
        game.waitForHumanTurn();
        // Replaced on every turn, and covers both the human press and whatever the computer did in
        // answer.
        news = whatHappened(before, read(game));
    }
    return news;
}

TEST(AccessibleLayer, TellsTheEndWithTheGamesOwnTexts) {
    int won = 0, lost = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Fixture f(seed);
        const std::vector<std::string> news = playToTheEnd(f.game);
        const LayerState end = read(f.game);
        ASSERT_TRUE(end.ended) << "seed " << seed;
        ASSERT_FALSE(news.empty());
        EXPECT_EQ(news.back(), "Game over!") << "seed " << seed;
        // The clip on the stage decides who won, so the layer's banner and score are checked
        // against a source other than the layer.
        const bool humanWon = f.game.root().child("youwon") != nullptr;
        (humanWon ? won : lost) += 1;
        EXPECT_EQ(item(end, "banner-result")->text,
                  humanWon ? "Congratulations, you won!" : "Sorry, you lost");
        EXPECT_EQ(item(end, "banner-over")->text, "Game over!");
        EXPECT_EQ(item(end, "turn"), nullptr) << "nobody's turn";
        for (const LayerItem& i : end.items) {
            if (i.id.starts_with("bt")) {
                EXPECT_FALSE(i.enabled) << i.id;
            }
        }
        EXPECT_FALSE(item(end, "comp-begins")->enabled);
        EXPECT_TRUE(item(end, "level-button")->enabled);
        EXPECT_EQ(item(end, "score")->text,
                  humanWon ? "Score: Hum. 1, Comp. 0" : "Score: Hum. 0, Comp. 1");

        // Going from an ended reading to a new deal must give a single message, with no word of a
        // press although the indicator has changed.
        activate(f.game, end, "new-game");
        const LayerState fresh = read(f.game);
        const std::string told =
            "New game. " + std::to_string(fresh.ind) + " left. Your turn: any key.";
        EXPECT_EQ(whatHappened(end, fresh), std::vector<std::string>{told});
        EXPECT_EQ(dealText(fresh), told) << "as Play again tells it";
        EXPECT_EQ(item(fresh, "banner-result"), nullptr);
    }
    EXPECT_GT(lost, 0) << "the seeds cover a loss";
}

TEST(AccessibleLayer, WhileTheHelpIsUpHoldsOnlyTheHelp) {
    Fixture f(3);
    const LayerState stage = read(f.game);
    activate(f.game, stage, "help");
    const LayerState help = read(f.game);
    ASSERT_EQ(help.items.size(), 3u);
    EXPECT_EQ(help.items[0].id, "help-heading");
    EXPECT_EQ(help.items[1].id, "help-rules");
    EXPECT_TRUE(
        help.items[1].text.starts_with("The Calculator has 9 keys arranged in 3 columns "
                                       "and 3 rows. The keys bear random numbers"))
        << help.items[1].text;
    EXPECT_TRUE(help.items[1].text.ends_with("gets a negative number on the indicator loses."));
    EXPECT_EQ(help.items[2].id, "help-ok");
    EXPECT_EQ(help.items[2].text, "OK");
    activate(f.game, help, "help-ok");
    EXPECT_EQ(read(f.game), stage);
}

TEST(AccessibleLayer, TellsTheLevelAndTheSound) {
    Fixture f(3);
    LayerState before = read(f.game);
    activate(f.game, before, "level-button");
    LayerState after = read(f.game);
    EXPECT_EQ(whatHappened(before, after), std::vector<std::string>{"Level: 4"});
    EXPECT_EQ(item(after, "level")->text, "Level: 4");
    // pressed is optional, and comparing it with false asks for a value that is present and false;
    // an empty one would fail.
    EXPECT_EQ(item(after, "sound")->pressed, false) << "the toggle says its state";
    activate(f.game, after, "sound");
    EXPECT_EQ(whatHappened(after, read(f.game)), std::vector<std::string>{"Sound on"});
    EXPECT_EQ(item(read(f.game), "sound")->text, "Sound on");
    EXPECT_EQ(item(read(f.game), "sound")->pressed, true);
    // Here the optional itself is tested, so this asks that no value is present; a present false
    // would fail.
    EXPECT_FALSE(item(read(f.game), "help")->pressed) << "a plain button has no pressed state";
    EXPECT_TRUE(whatHappened(read(f.game), read(f.game)).empty());
}

// What happened, from two readings: the cases a real game reaches only by luck.
TEST(AccessibleLayer, SaysWhatHappenedBetweenTwoReadings) {
    // Both starting points have 4 left and differ in whose turn it is, so in each case the number
    // pressed is 4 minus the new indicator.
    LayerState turn;
    turn.ind = 4;
    turn.started = true;
    turn.playersMove = true;
    LayerState computers = turn;
    computers.playersMove = false;
    computers.turn = "The computer's turn.";

    const struct {
        const char* what;
        LayerState before;
        int ind;
        bool playersMove;
        bool ended;
        std::vector<std::string> banners;
        std::vector<std::string> news;
    } cases[] = {
        {"the player below zero",
         turn,
         -5,
         true,
         true,
         {"Sorry, you lost", "Game over!"},
         {"You pressed 9. 5 below zero.", "Sorry, you lost", "Game over!"}},
        {"the player at zero",
         turn,
         0,
         true,
         true,
         {"Congratulations, you won!", "Game over!"},
         {"You pressed 4. 0 left.", "Congratulations, you won!", "Game over!"}},
        {"the computer below zero",
         computers,
         -3,
         false,
         true,
         {"Congratulations, you won!", "Game over!"},
         {"The computer pressed 7. 3 below zero.", "Congratulations, you won!", "Game over!"}},
        {"the computer at zero, a loss announced",
         computers,
         0,
         true,
         false,
         {"Sorry, you lost"},
         {"The computer pressed 4. 0 left. Your turn: 1, 2 or 3.", "Sorry, you lost"}},
        {"the loss already announced",
         [&] {
             // The banner is already in the earlier reading, so it must not be told a second time;
             // the press from 4 to 1 is still told as 3.
             LayerState s = computers;
             s.banners = {"Sorry, you lost"};
             return s;
         }(),
         1,
         true,
         false,
         {"Sorry, you lost"},
         {"The computer pressed 3. 1 left. Your turn: 1, 2 or 3."}},
    };
    for (const auto& c : cases) {
        // Who pressed has to come from the earlier reading: in the first and fourth cases
        // playersMove is true afterwards, yet one is told as "You" and the other as "The
        // computer". Going from 4 to -5 is a press of 9, told as 5 below zero, while an indicator
        // of 0 still counts as left.
        LayerState after = c.before;
        after.ind = c.ind;
        after.playersMove = c.playersMove;
        after.ended = c.ended;
        after.banners = c.banners;
        after.turn = c.ended         ? ""
                     : c.playersMove ? "Your turn: 1, 2 or 3."
                                     : "The computer's turn.";
        EXPECT_EQ(whatHappened(c.before, after), c.news) << c.what;
    }
}

TEST(AccessibleLayer, WritesJsonThePageParses) {
    LayerState s;
    s.items.push_back({"a\"b",
                       LayerItem::Kind::Button,
                       "say \"hi\" \\ there",
                       {1.5, 2, 3, 4},
                       false,
                       std::nullopt});
    s.items.push_back(
        {"t", LayerItem::Kind::Text, "\u00a9 text", {0, 0, 460, 370}, true, std::nullopt});
    s.items.push_back({"s", LayerItem::Kind::Button, "On", {0, 0, 1, 1}, true, true});
    // pressed is written only for the item that has a value; for the two with nullopt the name is
    // left out altogether. Whole coordinates come without a decimal point.
    EXPECT_EQ(layerJson(s, {"One.", "Two"}),
              "{\"items\":[{\"id\":\"a\\\"b\",\"button\":true,\"text\":\"say \\\"hi\\\" \\\\ "
              "there\",\"x\":1.5,\"y\":2,\"w\":3,\"h\":4,\"on\":false},{\"id\":\"t\",\"button\":"
              "false,\"text\":\"\u00a9 text\",\"x\":0,\"y\":0,\"w\":460,\"h\":370,\"on\":true},"
              "{\"id\":\"s\",\"button\":true,\"text\":\"On\",\"x\":0,\"y\":0,\"w\":1,\"h\":1,"
              "\"pressed\":true,\"on\":true}],\"news\":[\"One.\",\"Two\"]}");
}

}  // namespace
}  // namespace mirtok::web
