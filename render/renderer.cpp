#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "render/font.h"
#include "render/item_geometry.h"
#include "render/text_layout.h"

namespace mirtok::render {

namespace {

using player::Color;

void setColor(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.opacity());
}

void showLine(cairo_t* cr, LaidOutLine& line, double x, double y) {
    for (cairo_glyph_t& g : line.glyphs) {
        g.x += x;
        g.y = y;
        // Each glyph starts on a whole device pixel. Cairo 1.16 put it there itself; later
        // releases place glyphs at fractions of a pixel, drawn otherwise where a clip cuts
        // them (a seam where part of a text is redrawn) and lighter or darker with the
        // release. At whole pixels every release draws the same glyph the same way.
        cairo_user_to_device(cr, &g.x, &g.y);
        g.x = std::floor(g.x + 0.5);
        g.y = std::floor(g.y + 0.5);
        cairo_device_to_user(cr, &g.x, &g.y);
    }
    cairo_show_glyphs(cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
}

}  // namespace

Image Renderer::render(const player::Clip& root, int width, int height, double scale) {
    // Halves round away from zero: 101 stage pixels at scale 1.5 give 152 image pixels, not 151.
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

std::vector<PixelRect> Renderer::damage(const player::Clip& root, double scale, int width,
                                        int height, bool whole, player::Point origin) {
    PictureOutline next = outliner_.outline(root, scale, origin);
    const PixelRect canvas{0, 0, width, height};
    // Exact comparison is wanted: any change of scale, origin or size moves pixels, so the old
    // outline says nothing about the new canvas.
    const bool sameCanvas = shown_ && shown_->scale == scale && shown_->origin.x == origin.x &&
                            shown_->origin.y == origin.y && shown_->canvas == canvas;
    std::vector<PixelRect> rects = whole || !sameCanvas
                                       ? std::vector<PixelRect>{canvas}
                                       : coalesced(next.differencesFrom(shown_->outline), canvas);
    // Replaced only after the differences are taken from the old outline, as `next` is moved away
    // here. This happens even when no rectangle came out.
    shown_ = Shown{std::move(next), scale, origin, canvas};
    return rects;
}

void Renderer::drawWithin(const player::Clip& root, cairo_t* cr, double scale,
                          std::span<const PixelRect> rects, player::Point origin,
                          std::optional<player::Rect> stage) {
    if (rects.empty()) {
        return;
    }
    const SavedState saved(cr);
    cairo_new_path(cr);
    for (const PixelRect& r : rects) {
        cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    }
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (stage) {
        // On whole pixels, as a picture of the stage alone is sized: a clip that ended within
        // a pixel (370 x 1.25 = 462.5) would half draw that row and change how Cairo draws
        // what it cuts.
        const auto edge = [scale](double at) {
            return static_cast<double>(std::lround(at * scale));
        };
        const double left = origin.x + edge(stage->left);
        const double top = origin.y + edge(stage->top);
        cairo_rectangle(cr, left, top, origin.x + edge(stage->right) - left,
                        origin.y + edge(stage->bottom) - top);
        cairo_clip(cr);
    }
    cairo_translate(cr, origin.x, origin.y);
    cairo_scale(cr, scale, scale);
    draw(root, cr);
}

std::vector<PixelRect> Renderer::update(const player::Clip& root, Image& image, double scale,
                                        bool whole) {
    // From here on the new picture counts as shown although none of it is drawn yet, hence the
    // catch below.
    std::vector<PixelRect> rects = damage(root, scale, image.width(), image.height(), whole);
    try {
        const CairoContext cr(cairo_create(image.surface()));
        drawWithin(root, cr.get(), scale, rects);
    } catch (...) {
        forgetPicture();  // half drawn: the next picture is drawn whole
        throw;
    }
    cairo_surface_flush(image.surface());
    return rects;
}

void Renderer::draw(const player::Clip& root, cairo_t* cr) {
    // Every entry starts as unused and drawShape marks the ones it meets. Items outside a partial
    // redraw's clip are still visited, so their cached pixels survive. If drawing throws, the
    // sweep is skipped and the next draw starts the marking over.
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
    // Hides the children too, and their cached shapes are dropped at the end of the draw.
    if (!clip.visible()) {
        return;
    }
    const SavedState saved(cr);
    // Adds to the parent's transformation, so positions are relative to the parent. The saved
    // state undoes it before the next sibling.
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
    // The last branch takes whatever kind is not named above it, so a new kind of content needs a
    // branch of its own.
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
        // Mitred, not round: Cairo 1.16 and 1.18 draw round joins a little otherwise, and
        // the pen's strokes join at so slight an angle that a mitre looks the same. A sharp
        // corner, should one come, is bevelled rather than drawn out into a spike.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 2);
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
    // The matrix includes the translation, so a shape that moves even by part of a pixel gets new
    // pixels with the right edges.
    const ShapeKey key{owner.serial(), &shape, {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}};
    // An entry is measured only when fresh. A shape too large to cache keeps its entry with a null
    // surface, so later frames go straight to direct painting.
    auto [it, fresh] = shapes_.try_emplace(key);
    CachedShape& cached = it->second;
    cached.used = true;
    if (fresh) {
        const PixelRect box = shapeBox(shape, cr);
        const int left = box.left;
        const int top = box.top;
        const int right = box.right;
        const int bottom = box.bottom;
        // Large ones (the paper, the help's backing) are quicker drawn than copied.
        constexpr double largestCachedArea = 256.0 * 256.0;
        // The product is taken in double, so a huge box cannot overflow. 300 x 200 is 60000 and is
        // cached; 300 x 300 is 90000 and is not.
        if (right > left && bottom > top &&
            double(right - left) * double(bottom - top) <= largestCachedArea) {
            CairoSurface surface(
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top));
            const CairoContext c(cairo_create(surface.get()));
            cairo_set_antialias(c.get(), cairo_get_antialias(cr));
            cairo_matrix_t shifted = m;
            // Brings the box's corner to the surface's (0, 0). Whole pixels are subtracted, so the
            // fraction stays: x0 130.5 with left 120 becomes 10.5, and edges are smoothed as they
            // would be in place.
            shifted.x0 -= left;
            shifted.y0 -= top;
            cairo_set_matrix(c.get(), &shifted);
            paintShape(shape, c.get());
            // Stored only once painted. Should painting throw, the entry has no surface and the
            // shape is drawn directly next time.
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
    // The cached pixels are already in device size, so they are copied one to one at a whole-pixel
    // place, still within the clip in force.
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
                // Adding 127 rounds to the nearest value: channel 201 at alpha 128 gives (25728 +
                // 127) / 255 = 101, where plain division gives 100.
                return (channel * c.alpha + 127) / 255;
            };
            row[x] = static_cast<std::uint32_t>(c.alpha) << 24 |
                     premultiply((c.rgb >> 16) & 0xff) << 16 |
                     premultiply((c.rgb >> 8) & 0xff) << 8 | premultiply(c.rgb & 0xff);
        }
    }
    // The pixels were written past Cairo, which must be told before it uses the surface.
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

void Renderer::drawBitmap(const player::Bitmap& bitmap, cairo_t* cr) {
    if (!bitmap.image || !bitmap.image->valid()) {
        return;
    }
    CachedBitmap& cached = bitmaps_[bitmap.image.get()];
    if (cached.source.lock() != bitmap.image) {  // new, or a freed image's address reused
        // Filled before `source` is set, so if the decoding throws, the entry still does not match
        // and the next draw tries again.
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
    // Read from the owning clip at each draw, so a changed variable shows without touching the
    // field.
    const std::string text = owner.variable(field.variable).toText();
    if (text.empty() || field.color.alpha == 0) {
        return;
    }
    LaidOutLine line = layOutLine(text, field.size);
    const double x = alignedStart(field.align, field.rect.left + fieldInset,
                                  field.rect.right - fieldInset, line.advance);
    // At size 16 the baseline lies about 17.64 below the inset top.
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
    // Moving to the baseline point first makes the rotation turn about that point.
    cairo_translate(cr, text.baseline.x, text.baseline.y);
    if (text.rotationDegrees != 0) {
        // Cairo's positive angles turn clockwise with y downwards, so the minus makes positive
        // degrees turn counterclockwise: 90 runs the text upwards.
        cairo_rotate(cr, -text.rotationDegrees * std::numbers::pi / 180);
    }
    prepareFont(cr, text.size);
    setColor(cr, text.color);
    showLine(cr, line, alignedStart(text.align, 0, 0, line.advance), 0);
}

}  // namespace mirtok::render
