/*
 * Fixes positions, sizes, hit areas and overlay layers as compile-time constants, with no shared
 * state. Key centres are looked up from two axis tables; the other values are independent
 * literals, so related ones must be changed together.
 */
#pragma once
// Where things sit on the 460 x 370 stage, in pixels from the top-left corner.

#include <array>
#include <string_view>

#include "player/geometry.h"
#include "player/player.h"

namespace mirtok::movie::layout {

using player::Point;
using player::Rect;

inline constexpr int stageWidth = 460;
inline constexpr int stageHeight = 370;

inline constexpr std::array<double, 3> keyCentreX{55, 125, 195};
inline constexpr std::array<double, 3> keyCentreY{135, 205, 275};
inline constexpr double keySize = 50;

// Both indices must be 0 to 2, since the lookup is unchecked. The row picks y and the column x:
// row 0, column 2 gives {195, 135}.
inline constexpr Point keyCentre(int row, int column) {
    return {keyCentreX[static_cast<unsigned>(column)], keyCentreY[static_cast<unsigned>(row)]};
}

inline constexpr Point indicatorOrigin{127, 53};
inline constexpr Point buttonsOrigin{280, 20};
inline constexpr Point soundToggleOrigin{422.25, 356.05};
// This origin and the next lie outside the stage: 473 is past its width of 460.
inline constexpr Point waitOrigin{-20, -4};
inline constexpr Point hostreplyOrigin{473, -7};

struct PanelButton {
    std::string_view label;
    Point faceCentre;
    double labelBaseline;
};

inline constexpr double panelButtonWidth = 120;
inline constexpr double panelButtonHeight = 35;
inline constexpr std::array<PanelButton, 6> panelButtons{{
    {"New Game", {340, 37.5}, 44.95},
    {"Comp. begins", {340, 86.5}, 93.95},
    {"Level", {340, 135.5}, 140.5},
    {"Help", {340, 184.5}, 189.5},
    {"More Games", {340.3, 233.5}, 238.5},
    {"Exit", {340, 281.5}, 286.5},
}};
// Values 0 to 5 follow the order of panelButtons, so reorder both together.
enum PanelButtonIndex {
    newGameButton,
    compBeginsButton,
    levelButton,
    helpButton,
    moreGamesButton,
    exitButton
};

// Spans 10 pixels above and below soundToggleOrigin's y, 356.05.
inline constexpr Rect soundToggleHitArea{385.25, 346.05, 453.25, 366.05};
inline constexpr Rect helpOkHitArea{385, 322.5, 445, 354.5};

inline constexpr Point resultBannerOrigin{25, 330};
inline constexpr Point gameOverOrigin{276, 330};
inline constexpr Point helpOrigin{230, 185};

// Layers of the attached overlays, higher above lower.
inline constexpr int resultLayer = 2;
inline constexpr int gameOverLayer = 3;
inline constexpr int hintLayer = 4;
inline constexpr int helpLayer = 5;

}  // namespace mirtok::movie::layout
