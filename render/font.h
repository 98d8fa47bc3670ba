#pragma once
// The game's one typeface, Comic Neue: the copy embedded into the binary, or the file that
// Debian's fonts-comic-neue installs, for builds that leave the copy out.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include <cairo.h>

namespace mirtok::render {

class Font {
  public:
    // The face the stage is drawn with, loaded once on first use: the embedded copy, or with
    // MIRTOK_SYSTEM_FONT the installed file. Throws std::runtime_error if it cannot be read.
    static const Font& stage();
    // Each throws std::runtime_error if the font cannot be read.
    static std::unique_ptr<Font> fromFile(const std::filesystem::path& file);
    static std::unique_ptr<Font> fromBytes(std::span<const unsigned char> bytes);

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
    struct Source;
    explicit Font(const Source& source);

    void* ftFace_ = nullptr;  // FT_Face for measuring only; cairo draws with one of its own
    cairo_font_face_t* cairoFace_ = nullptr;
    double unitsPerEm_ = 1000;
    mutable std::mutex mutex_;  // FreeType faces are not to be shared across threads unlocked
    mutable std::unordered_map<unsigned, double> advances_;
};

// Where Debian's fonts-comic-neue puts the face, as the build was told.
std::filesystem::path systemFontFile();
// The bytes carried inside the binary; empty when built with MIRTOK_SYSTEM_FONT.
std::span<const unsigned char> embeddedFontBytes();

}  // namespace mirtok::render
