#pragma once
// The stage's colours, for the stage, its overlays and its art alike.

#include "player/geometry.h"

namespace mirtok::movie::palette {

inline constexpr player::Rgb paper = 0xffffff;
// Every outline, label and number of the stage.
inline constexpr player::Rgb purple = 0x9900cc;
// The keys that the player may press next.
inline constexpr player::Rgb pink = 0xff33cc;
// The squared paper and the watermark.
inline constexpr player::Rgb gridBlue = 0xd5f2ff;
inline constexpr player::Rgb bannerRed = 0xff0000;
inline constexpr player::Rgb bannerGreen = 0x009900;
inline constexpr player::Rgb hintBlue = 0x0066cc;

// The lighter purples and pinks of the two bitmaps, palest first.
inline constexpr player::Rgb palePink = 0xffccff;
inline constexpr player::Rgb lavender = 0xcc99ff;
inline constexpr player::Rgb orchid = 0xcc66ff;
inline constexpr player::Rgb violet = 0xcc33ff;
inline constexpr player::Rgb blueViolet = 0x9933ff;
// In the bow's palette, on no pixel.
inline constexpr player::Rgb paleYellow = 0xffffcc;

}  // namespace mirtok::movie::palette
