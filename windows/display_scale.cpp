/*
 * Asks SDL for a display's horizontal DPI and leaves the choice of scale to session::scaleForDpi.
 */
#include "windows/display_scale.h"

#include <optional>

#include <SDL.h>

#include "session/display_scale.h"

namespace mirtok::windows {

double displayScale(int index) {
    float horizontal = 0;
    if (SDL_GetDisplayDPI(index, nullptr, &horizontal, nullptr) != 0) {
        // A failed query is passed on as no DPI, not as a DPI of 0.
        return session::scaleForDpi(std::nullopt);
    }
    return session::scaleForDpi(horizontal);
}

}  // namespace mirtok::windows
