/*
 * Sends raw commands through the channel and checks what comes out: three variables set on the
 * player for "iswin", a closed window for "exit", nothing for other names. A recording player and
 * a counting window take the place of the real ones, and both are handed to the channel when the
 * fixture is built. Expected replies are lists of name and value pairs, so the order of the calls
 * is checked along with their content. The later tests cover a player that throws, characters
 * outside ASCII, and overlong or random texts.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/channel/command_channel.h"

namespace mirtok::session {
namespace {

// Widens each char to one code unit, which is correct only for ASCII.
std::u16string u16(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

struct RecordingPlayer : PlayerControl {
    std::vector<std::pair<std::u16string, std::u16string>> sets;
    std::u16string failOn;  // a name whose SetVariable fails

    void SetVariable(std::u16string_view name, std::u16string_view value) override {
        // Throws before recording, so a failed call leaves no entry and the list holds just the
        // variables that were really set.
        if (name == failOn) {
            throw std::runtime_error("SetVariable failed");
        }
        sets.emplace_back(name, value);
    }
};

struct CountingWindow : MainWindow {
    int closes = 0;
    void close() override { ++closes; }
};

class Channel : public ::testing::Test {
  protected:
    // Player and window come before the channel because members are initialised in this order and
    // the channel is built from both.
    RecordingPlayer player;
    CountingWindow window;
    CommandChannel channel{player, window};

    std::vector<std::pair<std::u16string, std::u16string>> iswin(std::string_view args) {
        // Clearing first makes the result the reply to this call alone. It is returned as a copy,
        // so a caller can keep it across later calls.
        player.sets.clear();
        channel.calcFSCommand(&player, u"iswin", u16(args));
        return player.sets;
    }
};

using Sets = std::vector<std::pair<std::u16string, std::u16string>>;

Sets reply(const char* row, const char* column, const char* result) {
    return {{u"drow", u16(row)}, {u"dcol", u16(column)}, {u"dres", u16(result)}};
}

TEST_F(Channel, AnswersIswinWithTheThreeVariablesInOrder) {
    const struct {
        const char* args;
        Sets expected;
    } cases[] = {
        {"", reply("0", "0", "1")},
        {"3,7,1,9,4,6,8,2,5,33,-1,,2", reply("0", "2", "2")},
        {"3,7,1,9,4,6,8,2,5,33,-1,,2,9,9", reply("0", "2", "2")},
        // Ten fields: line mode, index and level all 0, so the column 0 keys 3, 9, 8.
        {"3,7,1,9,4,6,8,2,5,33", reply("0", "0", "2")},
        {"7,2,9,4,1,6,3,8,5,9,0,1,0", reply("2", "1", "1")},
    };
    // Extra fields after the thirteenth change nothing, as the second and third texts show. In the
    // last one, index 1 names column 1 with the keys 2, 1 and 8, and the reply points to row 2 of
    // it, the 8.
    for (const auto& c : cases) {
        EXPECT_EQ(iswin(c.args), c.expected) << '"' << c.args << '"';
    }
    EXPECT_EQ(window.closes, 0);
}

TEST_F(Channel, SameTextTwiceGivesTheSameReply) {
    const Sets first = iswin("3,7,1,9,4,6,8,2,5,27,0,2,5");
    // A different request in between would show up in the second reply if the channel carried
    // anything over from call to call.
    iswin("1,2,3,4,5,6,7,8,9,35,-1,,8");
    EXPECT_EQ(iswin("3,7,1,9,4,6,8,2,5,27,0,2,5"), first);
}

TEST_F(Channel, ExitClosesTheWindowWhateverItsText) {
    channel.calcFSCommand(nullptr, u"exit", u"");
    channel.calcFSCommand(nullptr, u"exit", u"1,2,3");
    // Each "exit" closes once more; repeats are not merged.
    EXPECT_EQ(window.closes, 2);
    EXPECT_TRUE(player.sets.empty());
}

TEST_F(Channel, CommandNamesAreComparedExactly) {
    for (const char16_t* name :
         {u"EXIT", u"exit ", u" exit", u"Exit", u"ISWIN", u"iswin ", u"", u"quit"}) {
        // Neither case nor blanks are forgiven, and an unknown name is ignored without an
        // exception.
        channel.calcFSCommand(nullptr, name, u"1,2,3,4,5,6,7,8,9,30,-1,,2");
    }
    EXPECT_EQ(window.closes, 0);
    EXPECT_TRUE(player.sets.empty());
}

TEST_F(Channel, FailingSetVariableStopsTheHandler) {
    player.failOn = u"dcol";
    EXPECT_THROW(channel.calcFSCommand(nullptr, u"iswin", u"7,2,9,4,1,6,3,8,5,9,0,1,0"),
                 std::runtime_error);
    // The exception reaches the caller, "drow" stays set because nothing is rolled back, and
    // "dres" is never sent. The reply also reaches this player although the first argument is
    // null.
    EXPECT_EQ(player.sets, (Sets{{u"drow", u"2"}}));
}

TEST(AnsiText, NonAsciiCharactersBecomeQuestionMarks) {
    EXPECT_EQ(toAnsiText(u"1,2"), "1,2");
    // The second character is a digit in another script. It becomes a mark and not a 3, so it
    // cannot be read as a number later.
    EXPECT_EQ(toAnsiText(u"\u00e9,\u0663"), "?,?");
    EXPECT_EQ(toAnsiText(u"\U0001F600"), "?");              // one character, one mark
    EXPECT_EQ(toAnsiText(std::u16string(1, 0xD800)), "?");  // a lone surrogate
    // A zero character passes through unchanged. The expected string is built with a length
    // because a literal would end at the zero.
    EXPECT_EQ(toAnsiText(std::u16string(1, u'\0')), std::string(1, '\0'));
}

// The sanitizer build runs these: no text may crash the channel or read out of bounds, and
// every "iswin" is still answered with keys inside the grid.
TEST_F(Channel, HostileTextsAreAnsweredSafely) {
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::u16string> texts = {
        u16("99999999999999999999999,-99999999999999999999,2147483648,-2147483649,4294967296,"
            "1,1,1,1,2147483647,1,1,2147483647"),
        u16("1,2,3,4,5,6,7,8,9,-2147483648,0,0,7"),
        u16(",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"),
        u16("------------------------"),
        u"\u00e9\u00e9\u00e9,\U0001F600,9,9,9",
        std::u16string(100000, u'9'),
        std::u16string(100000, u','),
    };
    std::u16string noise(100000, u' ');
    for (auto& ch : noise) {
        // Keeping the low 16 bits yields any code unit, including zeros and surrogates without a
        // partner.
        ch = static_cast<char16_t>(random());
    }
    texts.push_back(noise);
    for (int i = 0; i < 200; ++i) {
        std::u16string t(static_cast<std::size_t>(random() % 60), u'0');
        for (auto& ch : t) {
            // Only digits, minus and comma, so these short texts of 0 to 59 characters mostly
            // exercise the number reader with misplaced signs and empty fields.
            ch = u"0123456789-,"[random() % 12];
        }
        texts.push_back(t);
    }
    for (const auto& text : texts) {
        player.sets.clear();
        channel.calcFSCommand(nullptr, u"iswin", text);
        ASSERT_EQ(player.sets.size(), 3u);
        for (const auto& [name, value] : player.sets) {
            ASSERT_EQ(value.size(), 1u);
            // A row, a column and a result are each one digit from 0 to 2, even when the text held
            // no usable number.
            ASSERT_TRUE(value[0] >= u'0' && value[0] <= u'2');
        }
    }
}

}  // namespace
}  // namespace mirtok::session
