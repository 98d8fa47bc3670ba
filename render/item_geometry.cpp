/*
 * Computes the device pixels that each kind of content can touch, under whatever transformation
 * the context holds when called. itemBox picks the routine for the kind; each measures in user
 * space, maps the result to device space, rounds outward and adds a margin. Font setup, alignment
 * and path tracing are separate functions, so that drawing can use the same steps as measuring. An
 * empty box means that nothing is drawn.
 */
#include "render/item_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "render/cairo_ptr.h"
#include "render/font.h"
#include "render/text_layout.h"

namespace mirtok::render {

// The size is in user units, so it scales with the context's transformation. The settings stay on
// the context until it is restored or they are set again.
void prepareFont(cairo_t* cr, double size) {
    cairo_set_font_face(cr, Font::stage().face());
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Outlines as they are, at the advances the layout computed: no hinting to move them.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    // The context holds its own copy of the options, so these can be freed at once.
    cairo_font_options_destroy(options);
}

// Between 10 and 110, an advance of 40 starts at 10, 70 or 40 for left, right or center. With both
// ends at 0 it starts at 0, -40 or -20. A centered line wider than its span sticks out equally on
// both sides.
double alignedStart(player::Align align, double left, double right, double advance) {
    switch (align) {
        case player::Align::Left:
            return left;
        case player::Align::Right:
            return right - advance;
        case player::Align::Center:
            break;
    }
    return (left + right - advance) / 2;
}

PixelRect deviceBox(cairo_t* cr, double x1, double y1, double x2, double y2) {
    // All four corners are mapped because under a rotation any of them can be the extreme one.
    double xs[] = {x1, x2, x1, x2};
    double ys[] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
    }
    // Rounding goes outward so that partly covered pixels count: 10.3 to 20.6 becomes 10 to 21.
    return {static_cast<int>(std::floor(*std::min_element(xs, xs + 4))),
            static_cast<int>(std::floor(*std::min_element(ys, ys + 4))),
            static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))),
            static_cast<int>(std::ceil(*std::max_element(ys, ys + 4)))};
}

namespace {

// An empty box has to stay empty: growing 0, 0, 0, 0 by 1 would give -1, -1, 1, 1, and an item
// that draws nothing would seem to cover pixels.
PixelRect grown(PixelRect r, int by) {
    return r.empty() ? r : PixelRect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

PixelRect bitmapBox(const player::Bitmap& bitmap, cairo_t* cr) {
    if (!bitmap.image || !bitmap.image->valid()) {
        return {};
    }
    return grown(
        deviceBox(cr, bitmap.topLeft.x, bitmap.topLeft.y, bitmap.topLeft.x + bitmap.image->width,
                  bitmap.topLeft.y + bitmap.image->height),
        1);
}

// The text is read from the owner's variable at the time of the call, so the same field can be
// empty at one call and not at the next. Any non-empty text gets the full rectangle, whatever its
// length.
PixelRect fieldBox(const player::Clip& owner, const player::TextField& field, cairo_t* cr) {
    if (field.color.alpha == 0 || owner.variable(field.variable).toText().empty()) {
        return {};
    }
    // What a field draws is cut at its rectangle.
    return grown(
        deviceBox(cr, field.rect.left, field.rect.top, field.rect.right, field.rect.bottom), 1);
}

PixelRect staticTextBox(const player::StaticText& text, cairo_t* cr) {
    if (text.text.empty() || text.color.alpha == 0) {
        return {};
    }
    LaidOutLine line = layOutLine(text.text, text.size, text.justifiedAdvance);
    // Puts back the transformation and font settings on every way out, including the early return
    // below.
    const SavedState saved(cr);
    cairo_translate(cr, text.baseline.x, text.baseline.y);
    if (text.rotationDegrees != 0) {
        // Cairo's positive angles turn from the x axis toward the y axis, which is clockwise where
        // y points down. The negation makes positive degrees turn counterclockwise: 90 runs the
        // text upward.
        cairo_rotate(cr, -text.rotationDegrees * std::numbers::pi / 180);
    }
    prepareFont(cr, text.size);
    // Both ends are 0 because the origin now lies on the baseline point, which is the anchor: a
    // centered line with an advance of 30 starts at -15.
    const double start = alignedStart(text.align, 0, 0, line.advance);
    for (cairo_glyph_t& g : line.glyphs) {
        g.x += start;
    }
    cairo_text_extents_t ink;
    cairo_glyph_extents(cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()), &ink);
    // Text without ink, such as spaces alone, has an advance but touches no pixels.
    if (ink.width <= 0 || ink.height <= 0) {
        return {};
    }
    // Anti-aliasing reaches a pixel beyond the outlines; one more for rounding.
    return grown(deviceBox(cr, ink.x_bearing, ink.y_bearing, ink.x_bearing + ink.width,
                           ink.y_bearing + ink.height),
                 2);
}

}  // namespace

// Replaces the context's current path and leaves the new one there for the caller to measure,
// paint or clear.
void tracePath(const player::Path& path, cairo_t* cr) {
    using player::PathStep;
    cairo_new_path(cr);
    for (const PathStep& s : path.steps()) {
        switch (s.kind) {
            case PathStep::Kind::MoveTo:
                cairo_move_to(cr, s.to.x, s.to.y);
                break;
            case PathStep::Kind::LineTo:
                cairo_line_to(cr, s.to.x, s.to.y);
                break;
            case PathStep::Kind::QuadTo: {
                // Without a current point the control point stands in as the start, which is also
                // where cairo_curve_to then begins.
                double x0 = s.control.x;
                double y0 = s.control.y;
                if (cairo_has_current_point(cr)) {
                    cairo_get_current_point(cr, &x0, &y0);
                }
                // A quadratic segment is the cubic whose controls lie two thirds toward its own.
                cairo_curve_to(cr, x0 + 2.0 / 3 * (s.control.x - x0),
                               y0 + 2.0 / 3 * (s.control.y - y0),
                               s.to.x + 2.0 / 3 * (s.control.x - s.to.x),
                               s.to.y + 2.0 / 3 * (s.control.y - s.to.y), s.to.x, s.to.y);
                break;
            }
            case PathStep::Kind::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

PixelRect shapeBox(const player::Shape& shape, cairo_t* cr) {
    if (shape.path.empty()) {
        return {};
    }
    tracePath(shape.path, cr);
    double x1, y1, x2, y2;
    cairo_set_line_width(cr, shape.stroke ? shape.stroke->width : 0);
    // Caps and joins affect how far a stroke reaches; a round join stays within half the line
    // width, where a miter could stick out further.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    double fx1, fy1, fx2, fy2;
    cairo_fill_extents(cr, &fx1, &fy1, &fx2, &fy2);
    // The path is not part of what cairo_save keeps, so it is cleared here rather than left for
    // the next user of the context.
    cairo_new_path(cr);
    cairo_user_to_device(cr, &x1, &y1);  // extents are axis-aligned: corners suffice here,
    cairo_user_to_device(cr, &x2, &y2);  // as shapes are drawn unrotated
    cairo_user_to_device(cr, &fx1, &fy1);
    cairo_user_to_device(cr, &fx2, &fy2);
    // Minimum and maximum are taken after mapping, since a mirroring scale swaps the corners.
    return {static_cast<int>(std::floor(std::min({x1, x2, fx1, fx2}))) - 1,
            static_cast<int>(std::floor(std::min({y1, y2, fy1, fy2}))) - 1,
            static_cast<int>(std::ceil(std::max({x1, x2, fx1, fx2}))) + 1,
            static_cast<int>(std::ceil(std::max({y1, y2, fy1, fy2}))) + 1};
}

// Only fields need the owner, for their variable. The last branch takes whatever kind is not named
// above it, so a kind added to Content needs a branch of its own.
PixelRect itemBox(const player::Clip& owner, const player::Content& content, cairo_t* cr) {
    return std::visit(
        [&](const auto& item) -> PixelRect {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, player::Shape>) {
                return shapeBox(item, cr);
            } else if constexpr (std::is_same_v<T, player::Bitmap>) {
                return bitmapBox(item, cr);
            } else if constexpr (std::is_same_v<T, player::TextField>) {
                return fieldBox(owner, item, cr);
            } else {
                return staticTextBox(item, cr);
            }
        },
        content);
}

}  // namespace mirtok::render
