/*
 * Places the glyphs of one line from left to right by their scaled advances, then spreads any
 * missing width over the spaces.
 */
#include "render/text_layout.h"

#include "render/font.h"
#include "text/utf.h"

namespace mirtok::render {

LaidOutLine layOutLine(std::string_view utf8, double size, double justifiedAdvance) {
    const Font& font = Font::stage();
    const std::u16string chars = text::toUtf16(utf8);
    LaidOutLine line;
    line.glyphs.reserve(chars.size());
    std::vector<int> spacesBefore;
    spacesBefore.reserve(chars.size());
    int spaces = 0;
    double x = 0;
    for (char16_t c : chars) {
        const unsigned glyph = font.glyphIndex(c);
        line.glyphs.push_back(cairo_glyph_t{glyph, x, 0});
        spacesBefore.push_back(spaces);
        x += font.advanceEm(glyph) * size;
        // Counted after the glyph is recorded, so a space does not shift itself, only what
        // follows.
        spaces += c == u' ';
    }
    line.advance = x;
    if (justifiedAdvance > 0) {
        const double closingSpace = font.advanceEm(font.glyphIndex(U' ')) * size;
        // For 100 wanted, x 80, a closing space of 5 and two spaces, extra is 15 / 3 = 5. The line
        // then advances 90, and the closing space, widened to 10, completes the 100.
        const double extra = (justifiedAdvance - x - closingSpace) / (spaces + 1);
        if (extra > 0) {
            for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
                line.glyphs[i].x += extra * spacesBefore[i];
            }
            line.advance = x + extra * spaces;
        }
    }
    return line;
}

double textAdvance(std::string_view utf8, double size) {
    return layOutLine(utf8, size).advance;
}

}  // namespace mirtok::render
