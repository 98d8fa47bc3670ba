#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "windows/display_scale.h"

namespace mirtok::windows {
namespace {

TEST(DisplayScale, IsTheMonitorsDpiOver96ToTheNearestQuarter) {
    struct Case {
        std::optional<float> dpi;
        double scale;
    };
    const Case cases[] = {
        {96, 1},
        {120, 1.25},
        {144, 1.5},
        {168, 1.75},
        {192, 2},
        {288, 3},
        {100, 1},
        {110, 1.25},
        {400, 4},
        {1000, 4},
        {72, 1},
        {0, 1},
        {-96, 1},
        {std::nullopt, 1},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {std::numeric_limits<float>::infinity(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleForDpi(c.dpi), c.scale) << (c.dpi ? std::to_string(*c.dpi) : "none");
    }
}

}  // namespace
}  // namespace mirtok::windows
