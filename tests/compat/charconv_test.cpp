// The number texts the store writes and reads, and the player shows: the same on the desktop
// and in wasm, where emscripten's C++ library needs web/compat/libcxx_compat.h for them.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::string shortest(double value) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : "error";
}

std::string general(double value, int precision) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return ec == std::errc{} ? std::string(text, end) : "error";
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
    }
    char tiny[3];
    EXPECT_EQ(std::to_chars(tiny, tiny + sizeof tiny, 1234.5).ec, std::errc::value_too_large);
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

TEST(Charconv, ReadsWhatTheGeneralFormatAllowsAndStopsAfterIt) {
    const struct {
        std::string_view text;
        std::errc error;
        std::size_t read;
        double value;
    } cases[] = {
        {"1.5", std::errc{}, 3, 1.5},
        {"-0", std::errc{}, 2, -0.0},
        {"1e5x", std::errc{}, 3, 1e5},
        {".5", std::errc{}, 2, 0.5},
        {"5.", std::errc{}, 2, 5},
        {"1e", std::errc{}, 1, 1},
        {"1e+", std::errc{}, 1, 1},
        {"2E-3", std::errc{}, 4, 0.002},
        {"0x10", std::errc{}, 1, 0},
        {"0.30000000000000004", std::errc{}, 19, 0.30000000000000004},
        {"4.9e-324", std::errc{}, 8, 5e-324},
        {"inf", std::errc{}, 3, std::numeric_limits<double>::infinity()},
        {"-Infinity", std::errc{}, 9, -std::numeric_limits<double>::infinity()},
        {"1e400", std::errc::result_out_of_range, 5, 7},
        {"1e-400", std::errc::result_out_of_range, 6, 7},
        {"+1", std::errc::invalid_argument, 0, 7},
        {" 1", std::errc::invalid_argument, 0, 7},
        {"", std::errc::invalid_argument, 0, 7},
        {".", std::errc::invalid_argument, 0, 7},
        {"e5", std::errc::invalid_argument, 0, 7},
        {"-", std::errc::invalid_argument, 0, 7},
    };
    for (const auto& c : cases) {
        double value = 7;  // left alone on an error
        const auto [end, ec] = std::from_chars(c.text.data(), c.text.data() + c.text.size(), value);
        EXPECT_EQ(ec, c.error) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text.data()), c.read) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value))
            << c.text;
    }
    double value = 0;
    const std::string_view nan = "nan";
    EXPECT_EQ(std::from_chars(nan.data(), nan.data() + nan.size(), value).ec, std::errc{});
    EXPECT_TRUE(std::isnan(value));
}

TEST(Compare, ArraysOrderElementByElement) {
    using A = std::array<double, 3>;
    EXPECT_TRUE((A{1, 2, 3} <=> A{1, 2, 4}) < 0);
    EXPECT_TRUE((A{1, 3, 0} <=> A{1, 2, 9}) > 0);
    EXPECT_TRUE((A{1, 2, 3} <=> A{1, 2, 3}) == 0);
    EXPECT_EQ((A{1, NAN, 3} <=> A{1, 2, 3}), std::partial_ordering::unordered);
    EXPECT_EQ((std::array<int, 2>{1, 2} <=> std::array<int, 2>{1, 2}), std::strong_ordering::equal);
}

}  // namespace
