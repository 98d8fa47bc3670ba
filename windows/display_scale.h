#pragma once
// How much larger than the stage the window is drawn on Windows: from the monitor's DPI, in
// the steps every desktop takes (session::scaleForDpi). The program is per-monitor DPI aware,
// so Windows never stretches its pixels: it draws at each monitor's own scale, and anew when
// moved to another.

namespace mirtok::windows {

// The scale on SDL's display `index`, from its DPI.
double displayScale(int index);

}  // namespace mirtok::windows
