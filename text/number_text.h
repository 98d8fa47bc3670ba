#pragma once
// The game's one reader and writer of decimal numbers: the store's values, the movie's numbers
// as text, and the tools' options all go through it, so that every build reads and writes a
// number alike (the browser's C++ library lacks the floating-point charconv; see
// web/compat/libcxx_compat.h).

#include <optional>
#include <string>
#include <string_view>

namespace mirtok::text {

// The whole of `text` as one general-format decimal number ("-1.5", "2e-3", "inf", "nan"), as
// std::from_chars reads it; nothing if any of it is not, or the number is out of range.
std::optional<double> readNumber(std::string_view text);

// The shortest text that readNumber reads back as `value`.
std::string writeNumber(double value);

// `value` to `digits` significant digits, in printf's %g form.
std::string writeNumber(double value, int digits);

}  // namespace mirtok::text
