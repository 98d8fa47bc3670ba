/*
 * Checks the UTF-8 and UTF-16 conversions both ways: well-formed text must survive the round trip,
 * and broken input must turn into U+FFFD marks.
 */
#include <gtest/gtest.h>

#include "text/utf.h"

namespace mirtok::text {
namespace {

TEST(Utf, RoundTripsEveryKindOfCharacter) {
    // The lone NUL is built with a length, since a literal would end at it and give an empty
    // string.
    const std::string samples[] = {
        "", "3,7,1,-1,,2", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", std::string(1, '\0')};
    for (const std::string& s : samples) {
        EXPECT_EQ(toUtf8(toUtf16(s)), s);
    }
    EXPECT_EQ(toUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    // In these cases each bad byte yields its own mark, so the three bytes ED A0 80 give three.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xff", u"\uFFFD"},
        {"a\x80z", u"a\uFFFDz"},
        {"\xc3", u"\uFFFD"},                                // cut short at the end
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf16(c.utf8), c.utf16);
    }
    EXPECT_EQ(toUtf8(std::u16string(1, 0xDC00)), "\xef\xbf\xbd");
    EXPECT_EQ(toUtf8(u"x" + std::u16string(1, 0xD800)), "x\xef\xbf\xbd");
}

}  // namespace
}  // namespace mirtok::text
