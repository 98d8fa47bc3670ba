// The stage's pictures as data: the pen outlines, the palette pictures and the hint ring.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "movie/art/hand_drawn.h"
#include "movie/art/hint_ring.h"
#include "movie/art/pixel_art.h"

namespace mirtok::testing {
namespace {

using player::PathStep;
using player::Point;
using player::Rect;

struct Stroke {
    std::vector<Point> points;  // along the pen's way, curves sampled
};

// The pen's strokes, each curve sampled finely enough to see it stray.
std::vector<Stroke> strokesOf(const player::Path& path) {
    // Each MoveTo opens a new stroke and the other steps extend the latest one, so a path has to
    // begin with a MoveTo. `at` keeps the end of the step before, which is where a curve starts.
    std::vector<Stroke> strokes;
    Point at;
    for (const PathStep& s : path.steps()) {
        if (s.kind == PathStep::Kind::MoveTo) {
            strokes.push_back({{s.to}});
        } else if (s.kind == PathStep::Kind::LineTo) {
            strokes.back().points.push_back(s.to);
        } else if (s.kind == PathStep::Kind::QuadTo) {
            // Starts at 1 because the curve's first point is already in the stroke, and ends at t
            // = 1, exactly on the curve's end.
            for (int i = 1; i <= 16; ++i) {
                const double t = i / 16.0;
                // The weights of a quadratic Bézier curve, which add up to 1: at t = 0.5 they are
                // 0.25, 0.5 and 0.25.
                const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
                strokes.back().points.push_back({a * at.x + b * s.control.x + c * s.to.x,
                                                 a * at.y + b * s.control.y + c * s.to.y});
            }
        }
        at = s.to;
    }
    return strokes;
}

// How far a point lies from the outline of a rectangle with corners rounded by `radius`.
double offOutline(Point p, Rect r, double radius) {
    // Measures how far the point lies beyond the rectangle shrunk by the radius, negative when
    // inside it. For the 50 x 50 key with radius 5, the point (25, 0) gives qx = 5 and qy = -20,
    // so 5 + 0 - 5 = 0: on the outline. The sharp corner (25, 25) gives hypot(5, 5) - 5, about
    // 2.07 off.
    const double qx = std::abs(p.x - (r.left + r.right) / 2) - (r.width() / 2 - radius);
    const double qy = std::abs(p.y - (r.top + r.bottom) / 2) - (r.height() / 2 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    // The min term counts only for points inside the shrunk rectangle, where `outside` is 0. The
    // key's centre gives 0 - 20 - 5, so it is 25 away.
    return std::abs(outside + std::min(std::max(qx, qy), 0.0) - radius);
}

// Corners rounded by 3 to 7 px: the nearest such outline is the one the pen followed.
double offAnyRoundedOutline(Point p, Rect r) {
    double best = 1e9;
    // 0.125 is exact in binary, so the loop does reach 7 and tries 33 radii.
    for (double radius = 3; radius <= 7; radius += 0.125) {
        best = std::min(best, offOutline(p, r, radius));
    }
    return best;
}

struct OutlineCase {
    const char* what;
    Rect ideal;
    double width;
    double corner;
};
const OutlineCase outlineCases[] = {
    {"key", {-25, -25, 25, 25}, 2, 5},
    {"indicator", {32, 18, 222, 88}, 2, 5},
    {"button", {280, 20, 400, 55}, 2, 5.5},
    {"sound toggle", {384.75, 346.55, 454.75, 366.55}, 1, 4},
    {"help's OK", {385, 319.5, 445, 354.5}, 2, 5},
};

// The colour is left at the style's default, and the outline test expects that to be 0x9900cc.
movie::art::PenStyle pen(const OutlineCase& c) {
    movie::art::PenStyle style;
    style.width = c.width;
    style.cornerRadius = c.corner;
    return style;
}

TEST(HandDrawnOutline, FollowsTheRoundedRectangleWithinAPixelAndLiftsThePenAFewTimes) {
    for (const OutlineCase& c : outlineCases) {
        // The wobble depends on the seed, so the limits are tried on sixty of them for each shape.
        for (std::uint32_t seed = 0; seed < 60; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.what << ", seed " << seed);
            const player::Shape shape = movie::art::handDrawnOutline(c.ideal, pen(c), seed);
            ASSERT_TRUE(shape.stroke);
            EXPECT_EQ(shape.stroke->color, player::Color(0x9900cc));
            EXPECT_EQ(shape.stroke->width, c.width);
            EXPECT_FALSE(shape.fill);

            const std::vector<Stroke> strokes = strokesOf(shape.path);
            ASSERT_GE(strokes.size(), 2u);
            ASSERT_LE(strokes.size(), 4u);
            double drawn = 0;
            for (std::size_t i = 0; i < strokes.size(); ++i) {
                const std::vector<Point>& pts = strokes[i].points;
                for (std::size_t k = 0; k < pts.size(); ++k) {
                    ASSERT_LE(offAnyRoundedOutline(pts[k], c.ideal), 1.0)
                        << "at (" << pts[k].x << ", " << pts[k].y << ")";
                    if (k > 0) {
                        drawn += std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
                    }
                }
                // The paper between one stroke's round tip and the next stroke's.
                const Point end = pts.back();
                // The modulo pairs the last stroke with the first, so the gap that closes the
                // round is measured too.
                const Point next = strokes[(i + 1) % strokes.size()].points.front();
                // Round tips reach half the pen's width past each end, together one full width.
                // With a 2 px pen, ends 3 to 5 px apart leave 1 to 3 px of paper.
                const double paper = std::hypot(next.x - end.x, next.y - end.y) - c.width;
                EXPECT_GE(paper, 1.0);
                EXPECT_LE(paper, 3.0);
            }
            const double perimeter = 2 * (c.ideal.width() + c.ideal.height());
            // Points near the outline alone would also pass for a pen that drew just one side, so
            // the length is checked too. For the key that is 200 - 24 - 4 * (3 + 2) = 156 px at
            // least, the last term being four gaps of the widest kind.
            EXPECT_GT(drawn, perimeter - 2 * 3 * 4 - 4 * (3 + c.width)) << "the pen went round";
        }
    }
}

TEST(HandDrawnOutline, KeepsItsWobbleForItsSeed) {
    const Rect key{-25, -25, 25, 25};
    // Flattens the path to bare numbers, control points included, so that a change in any curve
    // shows. They are compared exactly, without a tolerance.
    const auto steps = [&](std::uint32_t seed) {
        std::vector<double> out;
        const player::Shape outline = movie::art::handDrawnOutline(key, {}, seed);
        for (const PathStep& s : outline.path.steps()) {
            for (const double v : {s.to.x, s.to.y, s.control.x, s.control.y}) {
                out.push_back(v);
            }
        }
        return out;
    };
    EXPECT_EQ(steps(movie::art::penSeed("bt12")), steps(movie::art::penSeed("bt12")));
    EXPECT_NE(steps(movie::art::penSeed("bt12")), steps(movie::art::penSeed("bt21")));
    // A fixed value: the seed comes from the name alone, the same on every machine.
    EXPECT_EQ(movie::art::penSeed("bt00"), 0x932afbbbu);
}

TEST(PixelArt, PicturesHaveTheirSizesAndExactlyTheirPalettes) {
    const player::Color clear(0xffffff, 0);
    const struct {
        const char* what;
        std::shared_ptr<const player::PaletteImage> image;
        int width, height;
        std::vector<player::Color> palette;
        // Palette entries that no pixel may use; each of the others must occur at least once.
        std::vector<std::uint8_t> unused;
    } cases[] = {
        {"bow",
         movie::art::bowOrnament(),
         84,
         52,
         {clear, 0xffccff, 0xcc99ff, 0xcc66ff, 0xcc33ff, 0x9933ff, 0x9900cc, 0xffffcc},
         {7}},
        {"exclamation mark",
         movie::art::exclamationMark(),
         16,
         25,
         {clear, 0xffccff, 0xcc66ff, 0x9900cc},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.image);
        EXPECT_TRUE(c.image->valid());
        EXPECT_EQ(c.image->width, c.width);
        EXPECT_EQ(c.image->height, c.height);
        ASSERT_EQ(c.image->palette.size(), c.palette.size());
        for (std::size_t i = 0; i < c.palette.size(); ++i) {
            // Entry 0 must be fully transparent and the rest opaque. Its colour is not compared,
            // since nothing of it is seen.
            EXPECT_EQ(c.image->palette[i].alpha, i == 0 ? 0 : 255) << "entry " << i;
            if (i > 0) {
                EXPECT_EQ(c.image->palette[i], c.palette[i]) << "entry " << i;
            }
        }
        for (std::uint8_t entry = 0; entry < c.palette.size(); ++entry) {
            const bool used = std::count(c.image->pixels.begin(), c.image->pixels.end(), entry);
            const bool meantUnused =
                std::find(c.unused.begin(), c.unused.end(), entry) != c.unused.end();
            // Works both ways: an entry that lost its last pixel fails, and so does a listed one
            // that gained a pixel.
            EXPECT_EQ(used, !meantUnused) << "entry " << int(entry);
        }
    }
}

TEST(PixelArt, RowsOfDigitsMustBeEvenAndInThePalette) {
    const player::Color palette[] = {0xffffff, 0x000000};
    // Each digit is an index into the palette, and the rows are joined from the top: "01" and "10"
    // become 0, 1, 1, 0.
    const std::string_view good[] = {"01", "10"};
    const player::PaletteImage image = movie::art::paletteImage(palette, good);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 1, 1, 0}));
    const std::string_view ragged[] = {"01", "1"};
    EXPECT_THROW(movie::art::paletteImage(palette, ragged), std::invalid_argument);
    // With two colours the highest valid digit is 1, so 2 is the first one outside.
    const std::string_view outOfPalette[] = {"02"};
    EXPECT_THROW(movie::art::paletteImage(palette, outOfPalette), std::invalid_argument);
}

TEST(HintRing, MorphsFromSmallAndHalfOpaqueToWideAndFaint) {
    const struct {
        int frame;
        double radius, width;
        int alpha;
    } cases[] = {{1, 3, 1, 127}, {8, 16.5, 5.5, 70}, {14, 28.07, 9.36, 21}};
    // The three frames lie on straight lines. The radius grows by 13.5 over the 7 frames from 1 to
    // 8, so frame 14 has 3 + 13 * 13.5 / 7 = 28.07; in the same way alpha falls from 127 through
    // 70 to about 21.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frame);
        const player::Shape ring = movie::art::hintRing(c.frame);
        ASSERT_TRUE(ring.stroke);
        EXPECT_FALSE(ring.fill);
        EXPECT_EQ(ring.stroke->color.rgb, 0x0066ccu);
        EXPECT_EQ(ring.stroke->color.alpha, c.alpha);
        // The expected sizes are rounded to two decimals, so the tolerance is half of the last
        // one.
        EXPECT_NEAR(ring.stroke->width, c.width, 0.005);
        // Centred on the origin: every point of the circle at the radius.
        for (const PathStep& s : ring.path.steps()) {
            // Only the steps' end points are measured, because the control points of a curve need
            // not lie on the circle.
            if (s.kind != PathStep::Kind::Close) {
                EXPECT_NEAR(std::hypot(s.to.x, s.to.y), c.radius, 0.005);
            }
        }
    }
}

}  // namespace
}  // namespace mirtok::testing
