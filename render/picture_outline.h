#pragma once
// Where each item of a picture lies in device pixels and what it shows. Two outlines of the
// same canvas tell where the later picture differs from the earlier: the damage that a redraw
// must cover so that its pixels come out as a whole picture's.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <cairo.h>

#include "player/clip.h"
#include "render/cairo_ptr.h"
#include "render/pixel_rect.h"

namespace mirtok::render {

class PictureOutline {
  public:
    // One drawn item, bottom to top.
    struct Item {
        std::uint64_t clipSerial = 0;
        const player::ContentItem* content = nullptr;
        std::array<double, 6> matrix{};  // stage to device, as the item is drawn
        std::string text;                // what a field shows; the rest never changes
        PixelRect pixels;                // every pixel it can touch
    };

    PictureOutline() = default;
    explicit PictureOutline(std::vector<Item> items) : items_(std::move(items)) {}

    const std::vector<Item>& items() const { return items_; }
    // Where this picture differs from `before`, as unmerged rectangles: items that came, went,
    // moved, changed or were restacked, in their old places and their new.
    std::vector<PixelRect> differencesFrom(const PictureOutline& before) const;

  private:
    friend class Outliner;
    std::vector<Item> items_;
};

// Outlines pictures, keeping the pixel boxes of what does not change between them.
class Outliner {
  public:
    Outliner();
    Outliner(const Outliner&) = delete;
    Outliner& operator=(const Outliner&) = delete;

    // The clip as the renderer draws it at `scale` device pixels to the stage pixel, the
    // stage's (0, 0) at `origin` in device pixels.
    PictureOutline outline(const player::Clip& root, double scale, player::Point origin = {});

  private:
    void visit(const player::Clip& clip, PictureOutline& out);
    PixelRect fixedBox(const player::Clip& owner, const player::ContentItem& item,
                       const std::array<double, 6>& matrix);

    CairoSurface scratch_;
    CairoContext cr_;
    struct Key {
        std::uint64_t clipSerial;
        const player::ContentItem* content;
        std::array<double, 6> matrix;
        bool operator<(const Key& other) const {
            return std::tie(clipSerial, content, matrix) <
                   std::tie(other.clipSerial, other.content, other.matrix);
        }
    };
    struct Box {
        PixelRect pixels;
        bool used = true;
    };
    std::map<Key, Box> boxes_;
};

}  // namespace mirtok::render
