/*
 * Derives the window's scale from a display's DPI, falling back to 1 when SDL reports none.
 */
#include "windows/display_scale.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

namespace mirtok::windows {

double scaleForDpi(std::optional<float> dpi) {
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0) {
        return 1;
    }
    // 110 DPI gives 4.58 quarters, rounded to 5: 1.25.
    return std::clamp(std::round(*dpi / 96.0 * 4) / 4, 1.0, 4.0);
}

double displayScale(int index) {
    float horizontal = 0;
    if (SDL_GetDisplayDPI(index, nullptr, &horizontal, nullptr) != 0) {
        return scaleForDpi(std::nullopt);
    }
    return scaleForDpi(horizontal);
}

}  // namespace mirtok::windows
