#pragma once
// Where the stage lies in the window. A window of its own size shows it whole; where the
// compositor imposes a larger one (a kiosk's maximized window), it is centred in it, on the
// paper's white, at its own size and scale.

namespace mirtok::host {

struct StagePlacement {
    double x = 0;  // the stage's top-left corner, in window points
    double y = 0;
    double scale = 1;  // window points to the stage pixel
};

// In whole points, so that at a whole output scale the stage lies on whole pixels and its
// picture is the same as in a window of its own size.
StagePlacement stagePlacement(int windowWidth, int windowHeight, double scale);

}  // namespace mirtok::host
