#include "movie/art/button_face.h"

#include "movie/art/hand_drawn.h"
#include "movie/stage_layout.h"

namespace mirtok::movie::art {

namespace {

using player::Rect;

// Elliptic corners as one quadratic each, the control on the rectangle's corner.
player::Path roundedRect(Rect r, double rx, double ry) {
    player::Path p;
    p.moveTo({r.left + rx, r.top})
        .lineTo({r.right - rx, r.top})
        .quadTo({r.right, r.top}, {r.right, r.top + ry})
        .lineTo({r.right, r.bottom - ry})
        .quadTo({r.right, r.bottom}, {r.right - rx, r.bottom})
        .lineTo({r.left + rx, r.bottom})
        .quadTo({r.left, r.bottom}, {r.left, r.bottom - ry})
        .lineTo({r.left, r.top + ry})
        .quadTo({r.left, r.top}, {r.left + rx, r.top});
    return p.close();
}

}  // namespace

std::array<player::Shape, 2> buttonFace(Rect face, std::uint32_t seed) {
    player::Shape fill;
    fill.path = roundedRect(face, 6.7, 4.4);
    fill.fill = player::Color(layout::purple, 0);
    PenStyle pen;
    pen.width = 2;
    pen.cornerRadius = 5.5;
    return {std::move(fill), handDrawnOutline(face, pen, seed)};
}

}  // namespace mirtok::movie::art
