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

// A colour with its opacity, 0 (clear) to 255 (opaque).
struct Color {
    constexpr Color() = default;
    // Implicit: an opaque colour is written as its 0xRRGGBB.
    constexpr Color(Rgb rgbValue, std::uint8_t alphaValue = 255)
        : rgb(rgbValue), alpha(alphaValue) {}

    constexpr double red() const { return ((rgb >> 16) & 0xff) / 255.0; }
    constexpr double green() const { return ((rgb >> 8) & 0xff) / 255.0; }
    constexpr double blue() const { return (rgb & 0xff) / 255.0; }
    constexpr double opacity() const { return alpha / 255.0; }
    friend constexpr bool operator==(Color, Color) = default;

    Rgb rgb = 0;
    std::uint8_t alpha = 255;
};

}  // namespace mirtok::player
