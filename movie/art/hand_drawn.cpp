#include "movie/art/hand_drawn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace mirtok::movie::art {

namespace {

using player::Point;
using player::Rect;

// xorshift32: our own generator, so that no library's choice of algorithm moves a stroke.
class Wobble {
  public:
    explicit Wobble(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {
        for (int i = 0; i < 8; ++i) {  // nearby seeds start out alike
            next();
        }
    }
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 8) / 16777216.0;
    }

  private:
    std::uint32_t state_;
};

// The rounded rectangle walked clockwise from the top edge's start: pieces 0, 2, 4, 6 are the
// top, right, bottom and left edges, and each odd piece the corner arc that follows its edge.
class Perimeter {
  public:
    Perimeter(Rect r, std::array<double, 4> radii) : r_(r), radii_(radii) {
        const double w = r.width();
        const double h = r.height();
        const std::array<double, 4> edges{w - radii[3] - radii[0], h - radii[0] - radii[1],
                                          w - radii[1] - radii[2], h - radii[2] - radii[3]};
        double s = 0;
        for (int i = 0; i < 8; ++i) {
            start_[static_cast<unsigned>(i)] = s;
            s += i % 2 == 0 ? edges[static_cast<unsigned>(i / 2)]
                            : radii[static_cast<unsigned>(i / 2)] * std::numbers::pi / 2;
        }
        total_ = s;
    }

    double total() const { return total_; }
    double pieceStart(int piece) const { return start_[static_cast<unsigned>(piece % 8)]; }
    double pieceEnd(int piece) const { return piece % 8 == 7 ? total_ : pieceStart(piece + 1); }
    int pieceAt(double s) const {
        s = wrap(s);
        int piece = 7;
        while (piece > 0 && s < pieceStart(piece)) {
            --piece;
        }
        return piece;
    }
    bool straight(double s) const { return pieceAt(s) % 2 == 0; }

    // The point at arc length s, pushed out along the outward normal by `offset`.
    Point at(double s, double offset) const {
        s = wrap(s);
        const int piece = pieceAt(s);
        const double along = s - pieceStart(piece);
        const auto side = static_cast<unsigned>(piece / 2);
        // Edge i runs along dir(i); its corner arc turns from normal(i) to normal(i + 1).
        const std::array<Point, 4> dir{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
        const std::array<Point, 4> normal{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
        if (piece % 2 == 0) {
            const Point start = edgeStart(side);
            return {start.x + dir[side].x * along + normal[side].x * offset,
                    start.y + dir[side].y * along + normal[side].y * offset};
        }
        const double radius = radii_[side];
        const Point centre = arcCentre(side);
        const double angle = (-0.5 + 0.5 * side) * std::numbers::pi + along / radius;
        return {centre.x + (radius + offset) * std::cos(angle),
                centre.y + (radius + offset) * std::sin(angle)};
    }

  private:
    double wrap(double s) const {
        s = std::fmod(s, total_);
        return s < 0 ? s + total_ : s;
    }
    Point edgeStart(unsigned side) const {
        switch (side) {
            case 0:
                return {r_.left + radii_[3], r_.top};
            case 1:
                return {r_.right, r_.top + radii_[0]};
            case 2:
                return {r_.right - radii_[1], r_.bottom};
            default:
                return {r_.left, r_.bottom - radii_[2]};
        }
    }
    Point arcCentre(unsigned corner) const {
        const double rad = radii_[corner];
        switch (corner) {
            case 0:
                return {r_.right - rad, r_.top + rad};
            case 1:
                return {r_.right - rad, r_.bottom - rad};
            case 2:
                return {r_.left + rad, r_.bottom - rad};
            default:
                return {r_.left + rad, r_.top + rad};
        }
    }

    Rect r_;
    std::array<double, 4> radii_;  // top right, bottom right, bottom left, top left
    std::array<double, 8> start_{};
    double total_ = 0;
};

struct Gap {
    double from;  // where the pen lifts, in arc length along the walk
    double to;    // where it comes down again
};

constexpr double maxNodeOffset = 0.75;
constexpr double maxMidOffset = 0.8;

// Moves a gap onto the nearest edge that holds it whole, clear of the corners.
double onStraight(const Perimeter& p, double centre, double length) {
    const double margin = length / 2 + 1;
    double best = centre;
    double bestShift = std::numeric_limits<double>::infinity();
    for (int lap = -1; lap <= 1; ++lap) {
        for (int piece = 0; piece < 8; piece += 2) {
            const double lo = p.pieceStart(piece) + lap * p.total() + margin;
            const double hi = p.pieceEnd(piece) + lap * p.total() - margin;
            if (lo > hi) {
                continue;
            }
            const double c = std::clamp(centre, lo, hi);
            if (std::abs(c - centre) < bestShift) {
                bestShift = std::abs(c - centre);
                best = c;
            }
        }
    }
    return best;
}

}  // namespace

player::Shape handDrawnOutline(Rect ideal, PenStyle style, std::uint32_t seed) {
    Wobble wobble(seed);
    const double roomiest = std::min(ideal.width(), ideal.height()) / 2;
    std::array<double, 4> radii{};
    for (double& r : radii) {
        r = std::min(std::clamp(style.cornerRadius + wobble.uniform(-1.5, 1.5), 3.0, 7.0),
                     roomiest);
    }
    const Perimeter perimeter(ideal, radii);
    const double total = perimeter.total();

    // The pen starts and ends at one gap on the top edge; one or two more fall on the way.
    const int gapCount = 2 + static_cast<int>(wobble.next() % 2);
    std::vector<Gap> gaps;
    const double first = perimeter.pieceEnd(0) * wobble.uniform(0.2, 0.6);
    for (int k = 0; k < gapCount; ++k) {
        // The round tips of the strokes cover half the line's width each side of the gap.
        const double length = style.width + wobble.uniform(1.2, 2.8);
        const double aim = first + k * total / gapCount + wobble.uniform(-0.12, 0.12) * total;
        const double centre =
            k == 0 ? onStraight(perimeter, first, length) : onStraight(perimeter, aim, length);
        gaps.push_back({centre - length / 2, centre + length / 2});
    }
    gaps.push_back({gaps.front().from + total, gaps.front().to + total});

    player::Path path;
    double offset = wobble.uniform(-0.4, 0.4);
    const auto nodeOffset = [&] {
        offset = std::clamp(offset + wobble.uniform(-0.35, 0.35), -maxNodeOffset, maxNodeOffset);
        return offset;
    };
    for (std::size_t g = 0; g + 1 < gaps.size(); ++g) {
        const double from = gaps[g].to;
        const double to = gaps[g + 1].from;
        // Nodes at the corners' ends and middles keep each curved stroke to an eighth circle.
        std::vector<double> nodes{from};
        const auto addNode = [&](double f) {
            if (f > from + 0.5 && f < to - 0.5) {
                nodes.push_back(f);
            }
        };
        for (int lap = 0; lap <= 1; ++lap) {
            for (int piece = 0; piece < 8; ++piece) {
                const double start = perimeter.pieceStart(piece) + lap * total;
                addNode(start);
                if (piece % 2 == 1) {
                    addNode((start + perimeter.pieceEnd(piece) + lap * total) / 2);
                }
            }
        }
        nodes.push_back(to);
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());

        double s = nodes.front();
        double sOffset = nodeOffset();
        path.moveTo(perimeter.at(s, sOffset));
        for (std::size_t n = 1; n < nodes.size(); ++n) {
            // Straight stretches go in strokes of 5 to 10 px.
            const double end = nodes[n];
            while (s < end - 1e-9) {
                const bool flat = perimeter.straight((s + end) / 2);
                double next = end;
                if (flat && end - s > 10) {
                    next = std::min(end - 3, s + wobble.uniform(5, 9));
                }
                const double nextOffset = nodeOffset();
                const Point a = perimeter.at(s, sOffset);
                const Point b = perimeter.at(next, nextOffset);
                if (flat && wobble.uniform(0, 1) < 0.35) {
                    path.lineTo(b);
                } else {
                    const double midOffset =
                        std::clamp((sOffset + nextOffset) / 2 + wobble.uniform(-0.25, 0.25),
                                   -maxMidOffset, maxMidOffset);
                    const Point m = perimeter.at((s + next) / 2, midOffset);
                    // The control that makes the curve pass through m halfway.
                    path.quadTo({2 * m.x - (a.x + b.x) / 2, 2 * m.y - (a.y + b.y) / 2}, b);
                }
                s = next;
                sOffset = nextOffset;
            }
        }
    }

    player::Shape shape;
    shape.path = std::move(path);
    shape.stroke = player::Stroke{style.ink, style.width};
    return shape;
}

}  // namespace mirtok::movie::art
