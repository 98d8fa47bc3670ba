#include "render/font.h"

#include <stdexcept>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace mirtok::render {

namespace embedded {
extern const unsigned char font[];
extern const std::size_t fontSize;
}  // namespace embedded

namespace {
cairo_user_data_key_t faceKey;
}

const Font& Font::embedded() {
    static const Font font;
    return font;
}

Font::Font() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        throw std::runtime_error("cannot start FreeType");
    }
    library_ = library;
    // Two faces of the same bytes: one that cairo draws with and keeps the size and
    // transform of, and one we measure with. Measuring on cairo's face loads glyphs under
    // whatever transform it last set (turned text halved some advances), and the glyphs
    // cairo then draws depend on what was measured before.
    FT_Face metrics = nullptr;
    FT_Face drawn = nullptr;
    const auto load = [library](FT_Face& into) {
        return FT_New_Memory_Face(library, embedded::font, static_cast<FT_Long>(embedded::fontSize),
                                  0, &into) == 0;
    };
    if (!load(metrics) || !load(drawn)) {
        if (metrics) {
            FT_Done_Face(metrics);
        }
        FT_Done_FreeType(library);
        throw std::runtime_error("the embedded typeface cannot be read");
    }
    ftFace_ = metrics;
    unitsPerEm_ = metrics->units_per_EM > 0 ? metrics->units_per_EM : 1000;
    cairoFace_ = cairo_ft_font_face_create_for_ft_face(drawn, 0);
    // Cairo may keep the face beyond us in its caches; the FreeType face goes with it.
    cairo_font_face_set_user_data(cairoFace_, &faceKey, drawn,
                                  [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
}

Font::~Font() {
    cairo_font_face_destroy(cairoFace_);
    FT_Done_Face(static_cast<FT_Face>(ftFace_));
    // The library outlives any face cairo still caches only at exit, when nothing draws.
}

unsigned Font::glyphIndex(char32_t c) const {
    std::lock_guard lock(mutex_);
    return FT_Get_Char_Index(static_cast<FT_Face>(ftFace_), c);
}

double Font::advanceEm(unsigned glyph) const {
    std::lock_guard lock(mutex_);
    if (const auto it = advances_.find(glyph); it != advances_.end()) {
        return it->second;
    }
    auto face = static_cast<FT_Face>(ftFace_);
    double advance = 0;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        advance = face->glyph->advance.x / unitsPerEm_;
    }
    advances_.emplace(glyph, advance);
    return advance;
}

}  // namespace mirtok::render
