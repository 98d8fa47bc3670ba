#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "session/display_scale.h"

namespace mirtok::session {
namespace {

// X11's Xft.dpi and a Windows monitor's DPI both come here.
TEST(DisplayScale, IsTheDpiOver96ToTheNearestQuarterFromOneToFour) {
    struct Case {
        std::optional<double> dpi;
        double scale;
    };
    const Case cases[] = {
        {96, 1},
        {120, 1.25},
        {144, 1.5},
        {168, 1.75},
        {192, 2},
        {288, 3},
        {100, 1},     // a screen's measured DPI, near enough to 96
        {110, 1.25},  // 1.146
        {140, 1.5},   // 1.458
        {120.5, 1.25},
        {72, 1},  // never smaller than the stage
        {400, 4},
        {1000, 4},  // nor more than four times it
        {0, 1},
        {-96, 1},
        {std::nullopt, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleForDpi(c.dpi), c.scale) << (c.dpi ? std::to_string(*c.dpi) : "none");
    }
}

}  // namespace
}  // namespace mirtok::session
