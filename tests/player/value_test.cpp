/*
 * Pins how a Value converts between text, number and boolean, how two of them compare, and how
 * names match whatever their case. The conversions run from tables of input and expected result,
 * so a new case is one more row, while the comparisons are written out singly. Each check builds
 * its own values, and nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <limits>

#include "player/value.h"

namespace mirtok::player {
namespace {

TEST(Value, UndefinedReadsAsEmptyTextAndZero) {
    const Value undefined;
    EXPECT_EQ(undefined.toText(), "");
    EXPECT_EQ(undefined.toNumber(), 0);
    EXPECT_FALSE(undefined.toBoolean());
}

TEST(Value, NumbersShowInPlainDecimalForm) {
    // As a double, 0.1 + 0.2 is 0.30000000000000004, so the text must carry fewer digits than the
    // number holds.
    const struct {
        double number;
        const char* text;
    } cases[] = {{0, "0"},        {-0.0, "0"},
                 {-4, "-4"},      {35, "35"},
                 {2.5, "2.5"},    {0.1 + 0.2, "0.3"},
                 {1e21, "1e+21"}, {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.number).toText(), c.text);
    }
}

TEST(Value, TextReadsAsItsNumberOrZero) {
    const struct {
        const char* text;
        double number;
    } cases[] = {{"2", 2}, {"-1", -1}, {" 7 ", 7}, {"+3", 3}, {"2.5", 2.5},
                 {"", 0},  {"abc", 0}, {"1x", 0},  {"--1", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.text).toNumber(), c.number) << '"' << c.text << '"';
    }
    EXPECT_EQ(Value("1e400").toInt(), 0) << "out of range reads as 0, not as a huge int";
    EXPECT_EQ(Value(1e12).toInt(), std::numeric_limits<int>::max());
}

TEST(Value, EqualityIsLoose) {
    EXPECT_TRUE(looseEquals(Value("2"), Value(2)));
    EXPECT_TRUE(looseEquals(Value(0), Value("0")));
    EXPECT_TRUE(looseEquals(Value("-1"), Value(-1)));
    EXPECT_FALSE(looseEquals(Value("1"), Value(2)));
    EXPECT_TRUE(looseEquals(Value(), Value()));
    // Undefined reads as 0 through toNumber, yet must not equal 0: the comparison cannot just turn
    // both sides into numbers.
    EXPECT_FALSE(looseEquals(Value(), Value(0)));
    EXPECT_FALSE(looseEquals(Value(), Value(-1)));
    EXPECT_FALSE(looseEquals(Value("01"), Value("1"))) << "two texts compare as texts";
}

TEST(Value, NamesMatchWithoutRegardToCase) {
    EXPECT_TRUE(sameName("drow", "DRow"));
    EXPECT_FALSE(sameName("drow", "drow "));
    EXPECT_TRUE(NameLess{}("Alpha", "beta"));
    // Names equal but for case must not order before each other, or a sorted container would keep
    // both as separate keys.
    EXPECT_FALSE(NameLess{}("ALPHA", "alpha"));
}

}  // namespace
}  // namespace mirtok::player
