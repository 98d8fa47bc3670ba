#pragma once
// One line of text laid out in the embedded typeface: glyphs and their pen positions.

#include <string_view>
#include <vector>

#include <cairo.h>

namespace mirtok::render {

// The ascent the stage's fields are laid out with, in ems: their first baselines lie this far
// below the inset top whatever the typeface's own metrics say, so the stage's positions hold.
inline constexpr double ascentEm = 1129.0 / 1024.0;

struct LaidOutLine {
    std::vector<cairo_glyph_t> glyphs;  // x from the line's start, y 0 on the baseline
    double advance = 0;                 // the pen's travel over the whole line
};

// Above 0, `justifiedAdvance` widens every space of the line equally, one closing space
// included, until the line with that space advances exactly so far. A line already as wide
// or wider is left as it is.
LaidOutLine layOutLine(std::string_view utf8, double size, double justifiedAdvance = 0);

// The advance of a line of text at a size.
double textAdvance(std::string_view utf8, double size);

}  // namespace mirtok::render
