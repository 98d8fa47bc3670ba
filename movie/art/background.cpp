#include "movie/art/background.h"

#include <cmath>
#include <numbers>

#include "movie/art/pixel_art.h"
#include "movie/palette.h"
#include "movie/stage_layout.h"

namespace mirtok::movie::art {

namespace {

using player::Point;

constexpr double gridPitch = 30;

// The maker's name, rising across the stage from the bottom-left corner.
player::StaticText watermark() {
    constexpr double size = 70;  // capitals of about 48 px: the name spans the stage at that
    constexpr double rise = 38;
    constexpr Point capsCentre{222, 190};
    constexpr double halfCapHeight = 0.69 * size / 2;
    const double angle = rise * std::numbers::pi / 180;
    player::StaticText text;
    text.text = "MIRTOK GAMES";
    text.size = size;
    text.color = palette::gridBlue;
    text.align = player::Align::Center;
    text.rotationDegrees = rise;
    // The anchor lies on the baseline, below the capitals' middle.
    text.baseline = {capsCentre.x + halfCapHeight * std::sin(angle),
                     capsCentre.y + halfCapHeight * std::cos(angle)};
    return text;
}

// Squared paper with 30 px squares and no line on the stage's edges. Each line lies on the
// middle of a pixel row or column, so that at any whole scale it covers whole pixels.
player::Shape grid() {
    player::Shape lines;
    for (double y = gridPitch; y < layout::stageHeight; y += gridPitch) {
        lines.path.moveTo({0, y + 0.5}).lineTo({layout::stageWidth, y + 0.5});
    }
    for (double x = gridPitch; x < layout::stageWidth; x += gridPitch) {
        lines.path.moveTo({x + 0.5, 0}).lineTo({x + 0.5, layout::stageHeight});
    }
    lines.stroke = player::Stroke{palette::gridBlue, 1};
    return lines;
}

}  // namespace

void addBackgroundArt(player::Clip& clip) {
    clip.addStaticText(watermark());
    clip.addShape(grid());
    // The bow stands on the stage's bottom edge; the mark stands right of the Exit button.
    clip.addBitmap(player::Bitmap{bowOrnament(), {180, 318}});
    clip.addBitmap(player::Bitmap{exclamationMark(), {439, 259}});
}

}  // namespace mirtok::movie::art
