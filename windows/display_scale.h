#pragma once
// How much larger than the stage the window is drawn on Windows: the monitor's DPI over 96.
// The program is per-monitor DPI aware, so Windows never stretches its pixels: it draws at
// each monitor's own scale, and anew when moved to another.

#include <optional>

namespace mirtok::windows {

// The DPI over 96 to the nearest quarter (Windows offers 100 %, 125 %, 150 %, ...), from 1 to
// 4; 1 for no DPI or a nonsensical one.
double scaleForDpi(std::optional<float> dpi);

// The scale on SDL's display `index`, from its DPI.
double displayScale(int index);

}  // namespace mirtok::windows
