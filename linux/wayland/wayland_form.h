#pragma once
// The main form on the game's own Wayland window: the session, its window and the loop that
// sleeps in poll on the compositor's connection until input or the session's next frame.

#include <memory>

#include "sdl/tfm_main.h"

namespace mirtok::wayland {

// Whether the game's own Wayland window shows it, rather than SDL's Wayland driver: on the
// Wayland driver that start-up chose (`driver`) or the player asked for, unless
// MIRTOK_WAYLAND_WINDOW=sdl asks for SDL's.
bool ownWindowFor(const char* driver, bool playerChoseWayland);

// Makes the window and runs the game in it until the close box, a quit request (SIGTERM,
// SIGINT) or the movie's Exit. Throws StartupError where the window cannot be made.
void runGame(host::FormServices services);

}  // namespace mirtok::wayland
