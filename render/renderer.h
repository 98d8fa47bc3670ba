#pragma once
// Draws any display list of the player with Cairo: the window's frames and the headless
// pictures come from this one renderer, so a screenshot equals its headless render.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include <cairo.h>

#include "player/clip.h"
#include "render/cairo_ptr.h"
#include "render/image.h"
#include "render/picture_outline.h"
#include "render/pixel_rect.h"

namespace mirtok::render {

class Renderer {
  public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The clip and everything on it over a white canvas of width x height stage pixels,
    // at `scale` image pixels to the stage pixel.
    Image render(const player::Clip& root, int width, int height, double scale = 1);
    // Draws onto a context whose transformation maps stage pixels where they belong. The
    // context's state is as it was when this returns or throws.
    void draw(const player::Clip& root, cairo_t* cr);

    // Where the picture of `root` at `scale`, on a canvas of width x height device pixels,
    // differs from the last one this renderer worked out: what came, went, moved, changed or
    // was restacked, old places and new, in a few rectangles. The whole canvas where `whole`
    // (the canvas lost its picture), for the first picture, or on a new size or scale; none
    // where nothing changed. The new picture then counts as the last.
    // `origin`: where the stage's (0, 0) lies on the canvas, in device pixels.
    std::vector<PixelRect> damage(const player::Clip& root, double scale, int width, int height,
                                  bool whole, player::Point origin = {});
    // Draws over white, only within `rects`, on a context in the canvas's device pixels: those
    // pixels come out as a whole picture's, and the rest stay as they were.
    // What lies outside `stage` (in stage pixels), where one is given, stays white.
    void drawWithin(const player::Clip& root, cairo_t* cr, double scale,
                    std::span<const PixelRect> rects, player::Point origin = {},
                    std::optional<player::Rect> stage = std::nullopt);
    // Both, on an image that holds the last picture: returns the rectangles redrawn.
    std::vector<PixelRect> update(const player::Clip& root, Image& image, double scale, bool whole);
    // The canvas no longer holds the last picture: the next damage is all of it.
    void forgetPicture() { shown_.reset(); }

  private:
    void drawClip(const player::Clip& clip, cairo_t* cr);
    void drawItem(const player::Clip& owner, const player::Content& content, cairo_t* cr);
    void drawShape(const player::Clip& owner, const player::Shape& shape, cairo_t* cr);
    static void paintShape(const player::Shape& shape, cairo_t* cr);
    void drawBitmap(const player::Bitmap& bitmap, cairo_t* cr);
    void drawField(const player::Clip& owner, const player::TextField& field, cairo_t* cr);
    void drawStaticText(const player::StaticText& text, cairo_t* cr);
    static CairoSurface surfaceFor(const player::PaletteImage& image);

    // Decoded bitmaps, kept while the images they come from live.
    struct CachedBitmap {
        std::weak_ptr<const player::PaletteImage> source;
        CairoSurface surface;
    };
    std::map<const player::PaletteImage*, CachedBitmap> bitmaps_;

    // Shapes never change once made, and stroking them is most of a redraw's cost: each is
    // kept as pixels, per clip instance and device transformation, while it goes on being drawn.
    struct ShapeKey {
        std::uint64_t clipSerial;
        const player::Shape* shape;
        std::array<double, 6> matrix;
        bool operator<(const ShapeKey& other) const {
            return std::tie(clipSerial, shape, matrix) <
                   std::tie(other.clipSerial, other.shape, other.matrix);
        }
    };
    struct CachedShape {
        CairoSurface surface;  // null for one drawn afresh each time
        int x = 0;
        int y = 0;
        bool used = true;
    };
    std::map<ShapeKey, CachedShape> shapes_;

    Outliner outliner_;
    struct Shown {
        PictureOutline outline;
        double scale;
        player::Point origin;
        PixelRect canvas;
    };
    std::optional<Shown> shown_;
};

}  // namespace mirtok::render
