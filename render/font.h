#pragma once
// The game's one typeface, read from the bytes embedded into the binary.

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <cairo.h>

namespace mirtok::render {

class Font {
  public:
    // Loaded once, on first use; throws std::runtime_error if the bytes cannot be read.
    static const Font& embedded();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    cairo_font_face_t* face() const { return cairoFace_; }
    // The glyph for a character; 0 (the font's blank) for one the font lacks.
    unsigned glyphIndex(char32_t c) const;
    // A glyph's advance in ems: the stage lays text out without hinting, so advances scale
    // with the size exactly.
    double advanceEm(unsigned glyph) const;

  private:
    Font();

    void* library_ = nullptr;  // FT_Library
    void* ftFace_ = nullptr;   // FT_Face for measuring only; cairo draws with one of its own
    cairo_font_face_t* cairoFace_ = nullptr;
    double unitsPerEm_ = 1000;
    mutable std::mutex mutex_;  // FreeType faces are not to be shared across threads unlocked
    mutable std::unordered_map<unsigned, double> advances_;
};

}  // namespace mirtok::render
