#pragma once

#include <cstdint>

namespace mirtok::player {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    Rect moved(Point by) const { return {left + by.x, top + by.y, right + by.x, bottom + by.y}; }
};

// A rectangle with rounded corners: what every hit area of the stage is.
struct RoundedRect {
    Rect rect;
    double cornerRadius = 0;

    bool contains(Point p) const;
};

// 0xRRGGBB.
using Rgb = std::uint32_t;

}  // namespace mirtok::player
