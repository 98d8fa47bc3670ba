// The number texts the store writes and reads, and the player shows, all through the game's one
// number reader and writer: the same on the desktop and in wasm, where emscripten's C++ library
// needs web/compat/libcxx_compat.h for them.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "text/number_text.h"

namespace {

using mirtok::text::readNumber;
using mirtok::text::writeNumber;

// -0 and 0 differ here, as the store's texts do.
std::uint64_t bits(double value) {
    std::uint64_t out = 0;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

std::string shortest(double value) {
    return writeNumber(value);
}

std::string general(double value, int precision) {
    return writeNumber(value, precision);
}

TEST(Charconv, ShortestTextReadsBackAndPicksTheShorterNotation) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1, "1"},
        {100, "100"},
        {1e5, "1e+05"},  // shorter than 100000
        {123456, "123456"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {0.001, "0.001"},  // as long as 1e-03: fixed wins the tie
        {0.0001, "1e-04"},
        {1.0 / 3, "0.3333333333333333"},
        {123.456, "123.456"},
        {9007199254740992.0, "9007199254740992"},
        {1e20, "1e+20"},
        {1e23, "1e+23"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-1.25e-7, "-1.25e-07"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortest(c.value), c.text) << c.value;
        const std::optional<double> back = readNumber(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(bits(*back), bits(c.value)) << c.text;
    }
}

TEST(Charconv, GeneralFormatWithAPrecisionIsPrintfsG) {
    EXPECT_EQ(general(0.1 + 0.2, 15), "0.3");
    EXPECT_EQ(general(1.0 / 3, 15), "0.333333333333333");
    EXPECT_EQ(general(1e20, 15), "1e+20");
    EXPECT_EQ(general(123456789012345678.0, 15), "1.23456789012346e+17");
    EXPECT_EQ(general(-42, 15), "-42");
    EXPECT_EQ(general(0.0001, 15), "0.0001");
    EXPECT_EQ(general(0.00001, 15), "1e-05");
}

// A number is read only whole: what the general format allows, and nothing after it.
TEST(Charconv, ReadsTheWholeTextAsTheGeneralFormatAllows) {
    const struct {
        std::string_view text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},
        {"-0", -0.0},
        {".5", 0.5},
        {"5.", 5},
        {"2E-3", 0.002},
        {"0.30000000000000004", 0.30000000000000004},
        {"4.9e-324", 5e-324},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
        {"1e5x", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"0x10", std::nullopt},
        {"1e400", std::nullopt},
        {"1e-400", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> value = readNumber(c.text);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(bits(*value), bits(*c.value)) << c.text;
        }
    }
    const std::optional<double> nan = readNumber("nan");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

}  // namespace
