/*
 * Builds path outlines for circles and rectangles, and checks palette images before use. The
 * outline methods append to whatever steps the path already holds and return the path, so several
 * closed outlines can be chained into one shape.
 */
#include "player/art.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirtok::player {

Path& Path::circle(Point centre, double radius) {
    constexpr int arcs = 8;
    const double step = 2 * std::numbers::pi / arcs;
    // The control point of an arc lies on the bisector, at r / cos(half the arc).
    const double reach = radius / std::cos(step / 2);
    // The last arc ends at a full turn, back here up to rounding, and close() covers any residue.
    // For radius 100, reach is about 108.24.
    moveTo({centre.x + radius, centre.y});
    for (int i = 1; i <= arcs; ++i) {
        const double mid = (i - 0.5) * step;
        const double end = i * step;
        quadTo({centre.x + reach * std::cos(mid), centre.y + reach * std::sin(mid)},
               {centre.x + radius * std::cos(end), centre.y + radius * std::sin(end)});
    }
    return close();
}

Path& Path::rect(Rect r) {
    return moveTo({r.left, r.top})
        .lineTo({r.right, r.top})
        .lineTo({r.right, r.bottom})
        .lineTo({r.left, r.bottom})
        .close();
}

// The radii are used as given: beyond half the width or height, the straight edges would run
// backwards.
Path& Path::roundedRect(Rect r, double rx, double ry) {
    return moveTo({r.left + rx, r.top})
        .lineTo({r.right - rx, r.top})
        .quadTo({r.right, r.top}, {r.right, r.top + ry})
        .lineTo({r.right, r.bottom - ry})
        .quadTo({r.right, r.bottom}, {r.right - rx, r.bottom})
        .lineTo({r.left + rx, r.bottom})
        .quadTo({r.left, r.bottom}, {r.left, r.bottom - ry})
        .lineTo({r.left, r.top + ry})
        .quadTo({r.left, r.top}, {r.left + rx, r.top})
        .close();
}

bool PaletteImage::valid() const {
    // Signs are tested first, since a negative size would wrap to a huge std::size_t in the casts.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    return std::all_of(pixels.begin(), pixels.end(),
                       [this](std::uint8_t i) { return i < palette.size(); });
}

}  // namespace mirtok::player
