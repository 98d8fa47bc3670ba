/*
 * Checks how the desktop's scale is worked out on X11, in tables that need no display. Two parsers
 * turn the GDK_SCALE text and the X resource text into optional numbers, and x11Scale combines
 * them. An empty optional means the source has no usable say, which lets the next one decide.
 */
#include <gtest/gtest.h>

#include <optional>

#include "linux/desktop_scale.h"

namespace mirtok::host {
namespace {

TEST(DesktopScale, GdkScaleIsAWholeNumberFromOneToFour) {
    const struct {
        const char* text;
        // The whole text has to be the number: `2x`, `1.5` and a leading blank give nothing, where
        // a lenient parser would read 2, 1 and 2.
        std::optional<int> scale;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"1", 1},
        {"2", 2},
        {"4", 4},
        {"0", std::nullopt},
        {"5", std::nullopt},
        {"1.5", std::nullopt},
        {"2x", std::nullopt},
        {" 2", std::nullopt},
        {"-2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gdkScale(c.text), c.scale) << (c.text ? c.text : "(unset)");
    }
}

TEST(DesktopScale, XftDpiIsReadFromTheResourcesAsXrmMatchesThem) {
    const struct {
        const char* resources;
        // Zero, negative, missing and non-numeric values all come back empty, so a caller never
        // scales by them.
        std::optional<double> dpi;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"Xft.dpi:\t192\n", 192},
        // What desktops write beside it, in any order, with blanks around the value.
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:   144  \nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120.5\n", 120.5},
        {"*dpi: 168\n", 168},     // a wildcard entry matches too
        {"Xft.Dpi: 150\n", 150},  // the class name, which Xrm matches as well
        {"Xft.dpi: high\n", std::nullopt},
        {"Xft.dpi: 0\n", std::nullopt},
        {"Xft.dpi: -96\n", std::nullopt},
        {"Xft.dpi:\n", std::nullopt},
        {"Xcursor.size: 24\n", std::nullopt},
        {"not a resource line at all", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xftDpi(c.resources), c.dpi) << (c.resources ? c.resources : "(none)");
    }
}

// The steps from a DPI are every desktop's (tests/session/display_scale_test.cpp).
TEST(DesktopScale, GdkScaleComesFirstThenXftDpi) {
    const struct {
        std::optional<int> gdk;
        std::optional<double> dpi;
        // A DPI counts against 96, so 144 gives 1.5. A GDK scale wins even when it is 1: with 192
        // DPI beside it the answer stays 1, not 2.
        double scale;
    } cases[] = {
        {std::nullopt, std::nullopt, 1},
        {std::nullopt, 144, 1.5},
        {2, 144, 2},
        {1, 192, 1},
        {3, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        // value_or(0) serves the message only, where 0 stands for an absent value; x11Scale gets
        // the optionals themselves.
        EXPECT_EQ(x11Scale(c.gdk, c.dpi), c.scale)
            << "GDK_SCALE " << c.gdk.value_or(0) << ", Xft.dpi " << c.dpi.value_or(0);
    }
}

}  // namespace
}  // namespace mirtok::host
