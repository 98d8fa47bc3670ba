/*
 * Pairs an invisible fill with a seeded pen outline of the same rectangle.
 */
#include "movie/art/button_face.h"

#include "movie/art/hand_drawn.h"
#include "movie/palette.h"

namespace mirtok::movie::art {

std::array<player::Shape, 2> buttonFace(player::Rect face, std::uint32_t seed) {
    player::Shape fill;
    fill.path.roundedRect(face, 6.7, 4.4);
    fill.fill = player::Color(palette::purple, 0);
    PenStyle pen;
    pen.width = 2;
    // Gives corners of 4 to 7 px on roomy faces.
    pen.cornerRadius = 5.5;
    return {std::move(fill), handDrawnOutline(face, pen, seed)};
}

}  // namespace mirtok::movie::art
