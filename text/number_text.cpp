/*
 * Reads and writes doubles through fromChars and toChars, which stand for the standard functions
 * or, under MIRTOK_LIBCXX_COMPAT, for the compat ones, so the code below them is the same in both
 * builds.
 */
#include "text/number_text.h"

#include <charconv>
#include <system_error>

namespace mirtok::text {

namespace {

#if defined(MIRTOK_LIBCXX_COMPAT)
using compat::fromChars;
using compat::toChars;
#else
std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
std::to_chars_result toChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                             int precision) {
    return std::to_chars(first, last, value, format, precision);
}
#endif

}  // namespace

std::optional<double> readNumber(std::string_view text) {
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = fromChars(text.data(), end, value);
    // Parsing stops at the first unfit character without an error, so "1.5x" is caught only by the
    // comparison with `end`.
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string writeNumber(double value) {
    // The longest shortest form, such as -1.7976931348623157e+308, has 24 characters, so it fits.
    char buffer[32];
    const auto result = toChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string writeNumber(double value, int digits) {
    char buffer[400];
    const auto result =
        toChars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    // A text too long for the buffer gives an empty string.
    return std::string(buffer, result.ec == std::errc{} ? result.ptr : buffer);
}

}  // namespace mirtok::text
