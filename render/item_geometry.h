#pragma once
// Where the renderer puts an item, shared by drawing it and outlining it, so that the pixels a
// picture's outline gives an item are those its drawing can touch.

#include <cairo.h>

#include "player/clip.h"
#include "render/pixel_rect.h"

namespace mirtok::render {

// A field's text stands this far inside its rectangle.
inline constexpr double fieldInset = 2;

// The stage's typeface at a size, as every text is drawn.
void prepareFont(cairo_t* cr, double size);
// Where a line of `advance` starts for its alignment between two ends (or on one anchor).
double alignedStart(player::Align align, double left, double right, double advance);

// The device pixels that a rectangle in user space covers, at the context's transformation.
PixelRect deviceBox(cairo_t* cr, double x1, double y1, double x2, double y2);
// The path as the current one of the context.
void tracePath(const player::Path& path, cairo_t* cr);
// Every pixel a shape's fill and stroke can touch, with one to spare.
PixelRect shapeBox(const player::Shape& shape, cairo_t* cr);
// Every pixel an item of `owner` can touch as drawn at the context's transformation: empty
// for one that draws nothing.
PixelRect itemBox(const player::Clip& owner, const player::Content& content, cairo_t* cr);

}  // namespace mirtok::render
