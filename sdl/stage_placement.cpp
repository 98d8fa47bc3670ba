/*
 * Centres the stage on each axis by itself.
 */
#include "sdl/stage_placement.h"

#include <algorithm>
#include <cmath>

#include "movie/stage_layout.h"

namespace mirtok::host {

namespace {

// A 600-point stage in an 801-point window starts at 100, floored from 100.5; in a window smaller
// than the stage it starts at 0.
double centred(int window, double stage) {
    return std::max(0.0, std::floor((window - stage) / 2));
}

}  // namespace

StagePlacement stagePlacement(int windowWidth, int windowHeight, double scale) {
    return {centred(windowWidth, movie::layout::stageWidth * scale),
            centred(windowHeight, movie::layout::stageHeight * scale), scale};
}

}  // namespace mirtok::host
