#pragma once
// Conversions between the UTF-8 the program keeps and the UTF-16 of the movie's texts.
// Malformed input never fails: each bad byte or lone surrogate becomes U+FFFD.

#include <string>
#include <string_view>

namespace mirtok::text {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace mirtok::text
