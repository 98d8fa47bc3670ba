#pragma once
// Rectangles of device pixels: where a picture changed, and what a redraw must cover.

#include <vector>

namespace mirtok::render {

// [left, right) x [top, bottom) in whole pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    long long area() const { return empty() ? 0 : static_cast<long long>(width()) * height(); }
    PixelRect united(const PixelRect& other) const;
    PixelRect intersected(const PixelRect& other) const;
    bool intersects(const PixelRect& other) const { return !intersected(other).empty(); }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The rectangles within `bounds`, merged into at most `most` that cover them all: overlapping
// ones always, others while a merge adds little area; empty ones dropped.
std::vector<PixelRect> coalesced(std::vector<PixelRect> rects, const PixelRect& bounds,
                                 std::size_t most = 8);

}  // namespace mirtok::render
