#include <gtest/gtest.h>

#include <string_view>

#include "windows/shell_url_opener.h"

namespace mirtok::windows {
namespace {

// The shell would run whatever it is given: only web addresses reach it.
TEST(ShellUrlOpener, OpensOnlyWebAddresses) {
    struct Case {
        std::string_view url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/", true},
        {"http://example.org/games?a=1&b=2", true},
        {"HTTPS://example.org/", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"calc", false},
        {"https://example.org/ /c calc", false},
        {"https://example.org/\n", false},
        {"https://example.org/\xc3\xa9", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWebAddress(c.url), c.opened) << c.url;
    }
}

}  // namespace
}  // namespace mirtok::windows
