#pragma once
// How much larger than the stage a desktop draws the window, from a display's DPI: the same
// steps on every desktop that gives one (X11's Xft.dpi, a Windows monitor's).

#include <optional>

namespace mirtok::session {

// The DPI over 96 to the nearest quarter (the desktops offer 100 %, 125 %, 150 %, ...), from 1
// to 4: never smaller than the stage, nor more than four times it. 1 for no DPI or a
// nonsensical one.
double scaleForDpi(std::optional<double> dpi);

}  // namespace mirtok::session
