#pragma once
// SDL's events in the terms of the input filter and the player.

#include <optional>

#include <SDL.h>

#include "host/input_filter.h"

namespace mirtok::host {

// The event as the filter sees it; nullopt for events that are no input (window, quit, ...).
// `scale` is device pixels to the stage pixel.
std::optional<InputEvent> toInputEvent(const SDL_Event& event, double scale);

// The player's code for a key: its character code for letters, digits and the keys that
// type one (13 Enter, 27 Escape, 9 Tab, 32 space, 8 backspace), the desktop's old virtual
// codes for the rest; 0 for a key with none.
int keyCodeFor(SDL_Keycode key);

}  // namespace mirtok::host
