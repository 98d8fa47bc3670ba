/*
 * Turns a display's DPI into a window scale in quarter steps.
 */
#include "session/display_scale.h"

#include <algorithm>
#include <cmath>

namespace mirtok::session {

double scaleForDpi(std::optional<double> dpi) {
    constexpr double dpiAtScale1 = 96;
    constexpr double largestScale = 4;
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0) {
        return 1;
    }
    // 110 DPI gives 4.58, which rounds to 5, so 1.25.
    return std::clamp(std::round(*dpi / dpiAtScale1 * 4) / 4, 1.0, largestScale);
}

}  // namespace mirtok::session
