#pragma once
// The pen-drawn outline every key, button and frame of the stage wears: a rectangle traced
// in short, slightly wobbling strokes with rounded corners and a few gaps where the pen
// lifted.

#include <cstdint>
#include <string_view>

#include "movie/palette.h"
#include "player/art.h"

namespace mirtok::movie::art {

// A seed of its own for each element, taken from its name, so that every outline keeps its
// wobble from run to run and from machine to machine.
constexpr std::uint32_t penSeed(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : name) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

struct PenStyle {
    player::Rgb ink = palette::purple;
    double width = 2;
    double cornerRadius = 5;  // each corner strays from it by up to 1.5 px, within 3 to 7
};

// Strays at most 1 px from the rounded rectangle, leaves 2 or 3 gaps of 1 to 3 px of paper
// between the strokes' round tips, and has no fill.
player::Shape handDrawnOutline(player::Rect ideal, PenStyle style, std::uint32_t seed);

}  // namespace mirtok::movie::art
