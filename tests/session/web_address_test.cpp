/*
 * Checks which addresses the opener passes on to the platform's, using a recorder in the
 * platform's place. In the table, lower-case http and https addresses get through unchanged, while
 * other schemes, paths, bare words, spaces, control characters and bytes beyond ASCII are stopped.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "player/url_opener.h"
#include "session/web_address.h"

namespace mirtok::session {
namespace {

// A platform's opener would start whatever it is given (the shell, xdg-open, the browser's
// window.open): only web addresses get through to it.
TEST(WebAddressOpener, PassesOnOnlyWebAddresses) {
    struct Case {
        std::string_view url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/", true},
        {"http://example.org/games?a=1&b=2", true},
        {"https://example.org/?from_calculator", true},
        {"HTTPS://example.org/", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"file:///usr/bin/xterm", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"calc", false},
        {"-not-an-option", false},
        {"javascript:alert(1)", false},
        {"https://example.org/ /c calc", false},
        {"https://example.org/\n", false},
        {"https://example.org/\xc3\xa9", false},
        {"https:", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A new recorder for each row, so that its list holds this address or nothing.
        player::RecordingUrlOpener platform;
        WebAddressOpener opener(platform);
        opener.open(c.url);
        EXPECT_EQ(platform.opened, c.opened ? std::vector<std::string>{std::string(c.url)}
                                            : std::vector<std::string>{})
            << c.url;
        // The predicate must agree with the opener, as callers may ask it without opening
        // anything.
        EXPECT_EQ(isWebAddress(c.url), c.opened) << c.url;
    }
}

}  // namespace
}  // namespace mirtok::session
