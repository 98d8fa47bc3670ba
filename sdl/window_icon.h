#pragma once

#include <SDL.h>

namespace mirtok::host {

// Gives the window and its taskbar button the game's icon, `MAINICON`.
void setWindowIcon(SDL_Window* window);

}  // namespace mirtok::host
