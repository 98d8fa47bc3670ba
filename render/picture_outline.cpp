/*
 * Records what a clip tree draws as a flat list in drawing order, and compares two such lists to
 * find the pixels that changed. Outliner walks the visible clips with a context that only carries
 * the transformation and measures. Boxes of content other than fields are cached between outlines.
 * differencesFrom then matches items by identity and gathers the rectangles of those that are new,
 * gone, altered or reordered.
 */
#include "render/picture_outline.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "render/item_geometry.h"

namespace mirtok::render {

namespace {

// Content is identified by address and never followed through this pointer; the serial keeps apart
// clips that show the same item.
struct Identity {
    std::uint64_t clipSerial;
    const player::ContentItem* content;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    std::size_t operator()(const Identity& id) const {
        return std::hash<std::uint64_t>{}(id.clipSerial) ^
               std::hash<const void*>{}(id.content) * 31;
    }
};

bool sameLook(const PictureOutline::Item& a, const PictureOutline::Item& b) {
    return a.matrix == b.matrix && a.text == b.text && a.pixels == b.pixels;
}

std::array<double, 6> matrixOf(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

}  // namespace

std::vector<PixelRect> PictureOutline::differencesFrom(const PictureOutline& before) const {
    std::unordered_map<Identity, std::size_t, IdentityHash> old;
    old.reserve(before.items_.size());
    for (std::size_t i = 0; i < before.items_.size(); ++i) {
        // emplace keeps the first index if an identity occurs twice; the later one is then never
        // marked as kept, and its pixels are reported.
        old.emplace(Identity{before.items_[i].clipSerial, before.items_[i].content}, i);
    }
    std::vector<bool> kept(before.items_.size(), false);
    std::vector<PixelRect> rects;
    // An item drawn now below one it lay above before changes the pixels they share: of each
    // pair that swapped, the later now is taken as changed.
    std::size_t highestOld = 0;
    bool anyKept = false;
    for (const Item& item : items_) {
        const auto found = old.find(Identity{item.clipSerial, item.content});
        if (found == old.end()) {
            rects.push_back(item.pixels);
            continue;
        }
        const Item& was = before.items_[found->second];
        kept[found->second] = true;
        if (!sameLook(item, was)) {
            // Both places count: the old one to uncover what lay beneath, the new one to show the
            // item.
            rects.push_back(was.pixels);
            rects.push_back(item.pixels);
        } else if (anyKept && found->second < highestOld) {
            rects.push_back(item.pixels);
        }
        highestOld = anyKept ? std::max(highestOld, found->second) : found->second;
        anyKept = true;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i]) {
            rects.push_back(before.items_[i].pixels);
        }
    }
    std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
    return rects;
}

// One pixel is enough because Cairo's extents ignore the surface's size. The context is made from
// scratch_, so that member must be declared before cr_.
Outliner::Outliner()
    : scratch_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      cr_(cairo_create(scratch_.get())) {}

PictureOutline Outliner::outline(const player::Clip& root, double scale, player::Point origin) {
    // Boxes not marked again during the walk are erased after it, so the cache holds no more than
    // the latest outline used.
    for (auto& [key, box] : boxes_) {
        box.used = false;
    }
    PictureOutline out;
    cairo_identity_matrix(cr_.get());
    // Translating before scaling keeps the origin in device pixels: with origin 10 and scale 2, x
    // = 5 lands on 20.
    cairo_translate(cr_.get(), origin.x, origin.y);
    cairo_scale(cr_.get(), scale, scale);
    visit(root, out);
    std::erase_if(boxes_, [](const auto& entry) { return !entry.second.used; });
    return out;
}

void Outliner::visit(const player::Clip& clip, PictureOutline& out) {
    if (!clip.visible()) {
        return;
    }
    cairo_t* cr = cr_.get();
    // Undoes this clip's translation on return, so that its siblings are placed from the parent's
    // position.
    const SavedState saved(cr);
    cairo_translate(cr, clip.position().x, clip.position().y);
    for (const player::DisplayEntry& entry : clip.displayList()) {
        if (entry.child) {
            visit(*entry.child, out);
            continue;
        }
        PictureOutline::Item item;
        item.clipSerial = clip.serial();
        item.content = entry.content;
        item.matrix = matrixOf(cr);
        // A field's box depends on its current text, which the cache key does not hold, so it is
        // measured anew each time.
        if (const auto* field = std::get_if<player::TextField>(&entry.content->content)) {
            item.text = clip.variable(field->variable).toText();
            item.pixels = itemBox(clip, entry.content->content, cr);
        } else {
            item.pixels = fixedBox(clip, *entry.content, item.matrix);
        }
        // Leaving out empty items makes a field that gains text appear as new, and one that loses
        // it as gone.
        if (!item.pixels.empty()) {
            out.items_.push_back(std::move(item));
        }
    }
}

// The matrix must be the one cr_ holds now: it serves as the key, while itemBox measures with the
// context itself.
PixelRect Outliner::fixedBox(const player::Clip& owner, const player::ContentItem& item,
                             const std::array<double, 6>& matrix) {
    auto [it, fresh] = boxes_.try_emplace(Key{owner.serial(), &item, matrix});
    it->second.used = true;
    if (fresh) {
        it->second.pixels = itemBox(owner, item.content, cr_.get());
    }
    return it->second.pixels;
}

}  // namespace mirtok::render
