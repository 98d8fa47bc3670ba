/*
 * Rectangle arithmetic for redraws and the merging of many damaged rectangles into few. United
 * treats an empty rectangle as nothing, while intersected may return crossed edges, which count as
 * empty with area 0. The merging builds on both, joining the cheapest pair again and again until
 * the rest are worth keeping apart.
 */
#include "render/pixel_rect.h"

#include <algorithm>
#include <limits>

namespace mirtok::render {

PixelRect PixelRect::united(const PixelRect& other) const {
    if (empty()) {
        return other;
    }
    if (other.empty()) {
        return *this;
    }
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

PixelRect PixelRect::intersected(const PixelRect& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

namespace {

// What merging two rectangles costs: the area their union covers beyond theirs.
long long mergeCost(const PixelRect& a, const PixelRect& b) {
    // For disjoint 10 x 10 squares with a 10 pixel gap between them: 300 - 100 - 100 + 0 = 100
    // extra pixels.
    return a.united(b).area() - a.area() - b.area() + a.intersected(b).area();
}

}  // namespace

std::vector<PixelRect> coalesced(std::vector<PixelRect> rects, const PixelRect& bounds,
                                 std::size_t most) {
    for (PixelRect& r : rects) {
        r = r.intersected(bounds);
    }
    std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
    // A few thousand pixels of slack is cheaper to redraw than another rectangle to clip,
    // copy and show.
    constexpr long long cheapMerge = 4096;
    while (rects.size() > 1) {
        std::size_t bestA = 0;
        std::size_t bestB = 0;
        long long best = std::numeric_limits<long long>::max();
        for (std::size_t a = 0; a < rects.size(); ++a) {
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                // A disjoint pair never costs below 0, so -1 puts overlapping pairs first.
                const long long cost =
                    rects[a].intersects(rects[b]) ? -1 : mergeCost(rects[a], rects[b]);
                if (cost < best) {
                    best = cost;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        // Above `most`, even a dear merge goes ahead.
        if (best > cheapMerge && rects.size() <= most) {
            break;
        }
        // The union may overlap further rectangles, which the next pass finds. bestB lies after
        // bestA, so erasing it leaves bestA's place alone.
        rects[bestA] = rects[bestA].united(rects[bestB]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    return rects;
}

}  // namespace mirtok::render
