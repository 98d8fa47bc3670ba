#include "render/font.h"

#include <stdexcept>
#include <string>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#ifndef MIRTOK_SYSTEM_FONT
namespace mirtok::render::embedded {
extern const unsigned char font[];
extern const std::size_t fontSize;
}  // namespace mirtok::render::embedded
#endif

namespace mirtok::render {

namespace {
cairo_user_data_key_t faceKey;
}

// Either a file's path or bytes in memory.
struct Font::Source {
    std::string path;
    std::span<const unsigned char> bytes;

    bool open(FT_Library library, FT_Face& into) const {
        if (path.empty()) {
            return FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                                      &into) == 0;
        }
        return FT_New_Face(library, path.c_str(), 0, &into) == 0;
    }
    std::string name() const { return path.empty() ? "the embedded typeface" : path; }
};

std::filesystem::path systemFontFile() {
    return MIRTOK_FONT_FILE;
}

std::span<const unsigned char> embeddedFontBytes() {
#ifdef MIRTOK_SYSTEM_FONT
    return {};
#else
    return {embedded::font, embedded::fontSize};
#endif
}

const Font& Font::stage() {
#ifdef MIRTOK_SYSTEM_FONT
    static const std::unique_ptr<Font> font = fromFile(systemFontFile());
#else
    static const std::unique_ptr<Font> font = fromBytes(embeddedFontBytes());
#endif
    return *font;
}

std::unique_ptr<Font> Font::fromFile(const std::filesystem::path& file) {
    return std::unique_ptr<Font>(new Font(Source{file.string(), {}}));
}

std::unique_ptr<Font> Font::fromBytes(std::span<const unsigned char> bytes) {
    return std::unique_ptr<Font>(new Font(Source{{}, bytes}));
}

Font::Font(const Source& source) {
    if (source.path.empty() && source.bytes.empty()) {
        throw std::runtime_error("no typeface was built in");
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        throw std::runtime_error("cannot start FreeType");
    }
    // Two faces of the same font: one that cairo draws with and keeps the size and
    // transform of, and one we measure with. Measuring on cairo's face loads glyphs under
    // whatever transform it last set (turned text halved some advances), and the glyphs
    // cairo then draws depend on what was measured before.
    FT_Face metrics = nullptr;
    FT_Face drawn = nullptr;
    if (!source.open(library, metrics) || !source.open(library, drawn)) {
        if (metrics) {
            FT_Done_Face(metrics);
        }
        FT_Done_FreeType(library);
        throw std::runtime_error(source.name() + " cannot be read as a typeface");
    }
    ftFace_ = metrics;
    unitsPerEm_ = metrics->units_per_EM > 0 ? metrics->units_per_EM : 1000;
    cairoFace_ = cairo_ft_font_face_create_for_ft_face(drawn, 0);
    // Cairo may keep the face beyond us in its caches: the FreeType face goes with it, and
    // the library, whose only face it is by then, with that.
    const auto release = [](void* f) {
        const auto face = static_cast<FT_Face>(f);
        FT_Library owner = face->glyph->library;
        FT_Done_Face(face);
        FT_Done_FreeType(owner);
    };
    if (cairo_font_face_set_user_data(cairoFace_, &faceKey, drawn, release) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace_);
        FT_Done_Face(metrics);
        release(drawn);
        throw std::runtime_error("cairo cannot take " + source.name());
    }
}

Font::~Font() {
    FT_Done_Face(static_cast<FT_Face>(ftFace_));
    cairo_font_face_destroy(cairoFace_);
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
