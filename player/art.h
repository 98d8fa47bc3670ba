#pragma once
// What a clip draws besides text: vector shapes and small palette bitmaps, declared by the
// movie as data and drawn by whatever renderer the host brings.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "player/geometry.h"

namespace mirtok::player {

struct PathStep {
    enum class Kind { MoveTo, LineTo, QuadTo, Close };
    Kind kind = Kind::MoveTo;
    Point to;
    Point control;  // QuadTo only
};

// An outline of straight and quadratic segments, in the owner's coordinates.
class Path {
  public:
    Path& moveTo(Point p) { return add({PathStep::Kind::MoveTo, p, {}}); }
    Path& lineTo(Point p) { return add({PathStep::Kind::LineTo, p, {}}); }
    Path& quadTo(Point control, Point p) { return add({PathStep::Kind::QuadTo, p, control}); }
    Path& close() { return add({PathStep::Kind::Close, {}, {}}); }

    // A whole circle as eight quadratic arcs of 45 degrees: a path holds no other curve.
    Path& circle(Point centre, double radius);
    Path& rect(Rect r);
    // Elliptic corners of rx by ry, one quadratic each with its control on the corner.
    Path& roundedRect(Rect r, double rx, double ry);

    const std::vector<PathStep>& steps() const { return steps_; }
    bool empty() const { return steps_.empty(); }

  private:
    Path& add(PathStep step) {
        steps_.push_back(step);
        return *this;
    }
    std::vector<PathStep> steps_;
};

struct Stroke {
    Color color;
    double width = 1;
};

struct Shape {
    Path path;
    std::optional<Color> fill;  // non-zero winding
    std::optional<Stroke> stroke;
};

// An 8-bit palette image; a palette entry with alpha 0 is transparent.
struct PaletteImage {
    int width = 0;
    int height = 0;
    std::vector<Color> palette;
    std::vector<std::uint8_t> pixels;  // row-major, one palette index each

    // Whether every index has its palette entry and the pixel count fits the size.
    bool valid() const;
};

// A palette image drawn at 1:1 with its top-left corner at a point of the owner.
struct Bitmap {
    std::shared_ptr<const PaletteImage> image;
    Point topLeft;
};

}  // namespace mirtok::player
