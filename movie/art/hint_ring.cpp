/*
 * Blends radius, line width and alpha between two fixed ring shapes, all by one ratio taken from
 * the frame number.
 */
#include "movie/art/hint_ring.h"

#include <cmath>

#include "movie/palette.h"

namespace mirtok::movie::art {

namespace {

struct RingShape {
    double radius;
    double width;
    double alpha;
};
constexpr RingShape startShape{3, 1, 127};
// Approached but not reached: frame 14 has ratio 60855 / 65535, about 0.93, giving radius 28.1,
// width 9.4 and alpha 21.
constexpr RingShape endShape{30, 10, 13};

double between(double from, double to, double ratio) {
    return from + (to - from) * ratio;
}

}  // namespace

player::Shape hintRing(int frame) {
    // A morph's frames sit at whole ratios out of 65536 steps, read against a full 65535.
    const double ratio = std::round((frame - 1) * 65536.0 / hintRingFrames) / 65535.0;
    player::Shape ring;
    ring.path.circle({0, 0}, between(startShape.radius, endShape.radius, ratio));
    // Runs from 127 down to 21 over frames 1 to 14, so it fits the byte.
    const auto alpha =
        static_cast<std::uint8_t>(std::lround(between(startShape.alpha, endShape.alpha, ratio)));
    ring.stroke = player::Stroke{player::Color(palette::hintBlue, alpha),
                                 between(startShape.width, endShape.width, ratio)};
    return ring;
}

}  // namespace mirtok::movie::art
