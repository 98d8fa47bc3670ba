#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "render/font.h"
#include "render/text_layout.h"

namespace mirtok::render {

namespace {

using player::Align;
using player::Color;
using player::PathStep;

constexpr double fieldInset = 2;

void setColor(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.opacity());
}

void tracePath(const player::Path& path, cairo_t* cr) {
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

void prepareFont(cairo_t* cr, double size) {
    cairo_set_font_face(cr, Font::embedded().face());
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Outlines as they are, at the advances the layout computed: no hinting to move them.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void showLine(cairo_t* cr, LaidOutLine& line, double x, double y) {
    for (cairo_glyph_t& g : line.glyphs) {
        g.x += x;
        g.y = y;
    }
    cairo_show_glyphs(cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
}

double alignedStart(Align align, double left, double right, double advance) {
    switch (align) {
        case Align::Left:
            return left;
        case Align::Right:
            return right - advance;
        case Align::Center:
            break;
    }
    return (left + right - advance) / 2;
}

}  // namespace

Image Renderer::render(const player::Clip& root, int width, int height, double scale) {
    Image image(static_cast<int>(std::lround(width * scale)),
                static_cast<int>(std::lround(height * scale)));
    {
        const CairoContext cr(cairo_create(image.surface()));
        cairo_scale(cr.get(), scale, scale);
        draw(root, cr.get());
    }
    cairo_surface_flush(image.surface());
    return image;
}

void Renderer::draw(const player::Clip& root, cairo_t* cr) {
    for (auto& [key, cached] : shapes_) {
        cached.used = false;
    }
    {
        const SavedState saved(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
        drawClip(root, cr);
    }
    // What this frame did not draw (a ring that faded, a clip that went) is let go.
    std::erase_if(shapes_, [](const auto& entry) { return !entry.second.used; });
}

void Renderer::drawClip(const player::Clip& clip, cairo_t* cr) {
    if (!clip.visible()) {
        return;
    }
    const SavedState saved(cr);
    cairo_translate(cr, clip.position().x, clip.position().y);
    for (const player::DisplayEntry& entry : clip.displayList()) {
        if (entry.child) {
            drawClip(*entry.child, cr);
        } else {
            drawItem(clip, entry.content->content, cr);
        }
    }
}

void Renderer::drawItem(const player::Clip& owner, const player::Content& content, cairo_t* cr) {
    std::visit(
        [&](const auto& item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, player::Shape>) {
                drawShape(owner, item, cr);
            } else if constexpr (std::is_same_v<T, player::Bitmap>) {
                drawBitmap(item, cr);
            } else if constexpr (std::is_same_v<T, player::TextField>) {
                drawField(owner, item, cr);
            } else {
                drawStaticText(item, cr);
            }
        },
        content);
}

void Renderer::paintShape(const player::Shape& shape, cairo_t* cr) {
    tracePath(shape.path, cr);
    if (shape.fill && shape.fill->alpha > 0) {
        setColor(cr, *shape.fill);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill_preserve(cr);
    }
    if (shape.stroke && shape.stroke->color.alpha > 0 && shape.stroke->width > 0) {
        setColor(cr, shape.stroke->color);
        cairo_set_line_width(cr, shape.stroke->width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void Renderer::drawShape(const player::Clip& owner, const player::Shape& shape, cairo_t* cr) {
    if (shape.path.empty()) {
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const ShapeKey key{owner.serial(), &shape, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}};
    auto [it, fresh] = shapes_.try_emplace(key);
    CachedShape& cached = it->second;
    cached.used = true;
    if (fresh) {
        // The pixels the shape can touch, in device space, with a pixel to spare.
        tracePath(shape.path, cr);
        double x1, y1, x2, y2;
        cairo_set_line_width(cr, shape.stroke ? shape.stroke->width : 0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
        double fx1, fy1, fx2, fy2;
        cairo_fill_extents(cr, &fx1, &fy1, &fx2, &fy2);
        cairo_new_path(cr);
        cairo_user_to_device(cr, &x1, &y1);  // extents are axis-aligned: corners suffice here,
        cairo_user_to_device(cr, &x2, &y2);  // as shapes are drawn unrotated
        cairo_user_to_device(cr, &fx1, &fy1);
        cairo_user_to_device(cr, &fx2, &fy2);
        const int left = static_cast<int>(std::floor(std::min({x1, x2, fx1, fx2}))) - 1;
        const int top = static_cast<int>(std::floor(std::min({y1, y2, fy1, fy2}))) - 1;
        const int right = static_cast<int>(std::ceil(std::max({x1, x2, fx1, fx2}))) + 1;
        const int bottom = static_cast<int>(std::ceil(std::max({y1, y2, fy1, fy2}))) + 1;
        // Large ones (the paper, the help's backing) are quicker drawn than copied.
        constexpr double largestCachedArea = 256.0 * 256.0;
        if (right > left && bottom > top &&
            double(right - left) * double(bottom - top) <= largestCachedArea) {
            CairoSurface surface(
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top));
            const CairoContext c(cairo_create(surface.get()));
            cairo_set_antialias(c.get(), cairo_get_antialias(cr));
            cairo_matrix_t shifted = m;
            shifted.x0 -= left;
            shifted.y0 -= top;
            cairo_set_matrix(c.get(), &shifted);
            paintShape(shape, c.get());
            cached.surface = std::move(surface);
            cached.x = left;
            cached.y = top;
        }
    }
    if (!cached.surface) {
        paintShape(shape, cr);
        return;
    }
    const SavedState saved(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, cached.surface.get(), cached.x, cached.y);
    cairo_paint(cr);
}

CairoSurface Renderer::surfaceFor(const player::PaletteImage& image) {
    CairoSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const Color c =
                image.palette[image.pixels[static_cast<std::size_t>(y * image.width + x)]];
            // Premultiplied, as Cairo keeps its pixels.
            const auto premultiply = [&c](std::uint32_t channel) {
                return (channel * c.alpha + 127) / 255;
            };
            row[x] = static_cast<std::uint32_t>(c.alpha) << 24 |
                     premultiply((c.rgb >> 16) & 0xff) << 16 |
                     premultiply((c.rgb >> 8) & 0xff) << 8 | premultiply(c.rgb & 0xff);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

void Renderer::drawBitmap(const player::Bitmap& bitmap, cairo_t* cr) {
    if (!bitmap.image || !bitmap.image->valid()) {
        return;
    }
    CachedBitmap& cached = bitmaps_[bitmap.image.get()];
    if (cached.source.lock() != bitmap.image) {  // new, or a freed image's address reused
        cached.surface = surfaceFor(*bitmap.image);
        cached.source = bitmap.image;
    }
    const SavedState saved(cr);
    cairo_set_source_surface(cr, cached.surface.get(), bitmap.topLeft.x, bitmap.topLeft.y);
    // Pixel art stays pixel art when the stage is drawn larger.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, bitmap.topLeft.x, bitmap.topLeft.y, bitmap.image->width,
                    bitmap.image->height);
    cairo_fill(cr);
}

void Renderer::drawField(const player::Clip& owner, const player::TextField& field, cairo_t* cr) {
    const std::string text = owner.variable(field.variable).toText();
    if (text.empty() || field.color.alpha == 0) {
        return;
    }
    LaidOutLine line = layOutLine(text, field.size);
    const double x = alignedStart(field.align, field.rect.left + fieldInset,
                                  field.rect.right - fieldInset, line.advance);
    const double baseline = field.rect.top + fieldInset + ascentEm * field.size;
    const SavedState saved(cr);
    // One line, no wrap: what does not fit the field is cut at its edges.
    cairo_rectangle(cr, field.rect.left, field.rect.top, field.rect.width(), field.rect.height());
    cairo_clip(cr);
    prepareFont(cr, field.size);
    setColor(cr, field.color);
    showLine(cr, line, x, baseline);
}

void Renderer::drawStaticText(const player::StaticText& text, cairo_t* cr) {
    if (text.text.empty() || text.color.alpha == 0) {
        return;
    }
    LaidOutLine line = layOutLine(text.text, text.size, text.justifiedAdvance);
    const SavedState saved(cr);
    cairo_translate(cr, text.baseline.x, text.baseline.y);
    if (text.rotationDegrees != 0) {
        cairo_rotate(cr, -text.rotationDegrees * std::numbers::pi / 180);
    }
    prepareFont(cr, text.size);
    setColor(cr, text.color);
    showLine(cr, line, alignedStart(text.align, 0, 0, line.advance), 0);
}

}  // namespace mirtok::render
