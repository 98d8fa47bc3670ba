#pragma once
// How much larger than the stage the window is drawn on X11, as the desktop asks. (Wayland's
// driver says so itself, per output, and GDK_SCALE does not apply there.)

#include <optional>
#include <string>

namespace mirtok::host {

// GDK_SCALE: a whole number from 1 to 4; anything else is no setting.
std::optional<int> gdkScale(const char* text);

// The Xft.dpi of the X resources' text (the display's RESOURCE_MANAGER); nullopt where it
// is absent or not a positive number.
std::optional<double> xftDpi(const char* resources);

// Window pixels to the stage pixel: GDK_SCALE where set; else the scale for Xft.dpi, as for
// every desktop's DPI (session::scaleForDpi).
double x11Scale(std::optional<int> gdkScale, std::optional<double> xftDpi);

// The RESOURCE_MANAGER text of an X display; empty where it has none or cannot be reached.
std::string xResources(const char* displayName);

}  // namespace mirtok::host
