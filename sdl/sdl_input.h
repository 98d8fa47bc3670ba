#pragma once
// SDL's events in the terms of the input filter and the player.

#include <optional>

#include <SDL.h>

#include "sdl/stage_placement.h"
#include "session/input_filter.h"

namespace mirtok::host {

// The event as the filter sees it; nullopt for events that press or release nothing (window,
// quit, the pointer's moves: nothing on the stage follows the pointer).
// Its window point is mapped back to the stage's as the stage is placed.
std::optional<session::InputEvent> toInputEvent(const SDL_Event& event, StagePlacement stage);

// The player's code for a key: 13 Enter, 27 Escape, 9 Tab, the only keys that the movie or
// the filter tell apart; 0 for every other key.
int keyCodeFor(SDL_Keycode key);

}  // namespace mirtok::host
