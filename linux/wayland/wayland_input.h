#pragma once
// The seat's presses in the terms of the input filter and the player: evdev buttons, xkb
// keysyms, and double clicks counted as SDL counts them on the other desktops.

#include <cstdint>

#include <xkbcommon/xkbcommon.h>

#include "session/input_filter.h"

namespace mirtok::wayland {

// The player's code for a key: 13 Enter, 27 Escape, 9 Tab (Shift's left tab too), the only
// keys that the movie or the filter tell apart; 0 for every other key.
int keyCodeFor(xkb_keysym_t sym);

// The player's button for an evdev button code (BTN_LEFT ...).
session::InputEvent::MouseButton buttonFor(std::uint32_t button);

// How many presses in a row a press makes: a press of the same button within 500 ms and
// 32 points of the last one counts on from it, any other starts again at 1.
class ClickCounter {
  public:
    int press(std::uint32_t button, std::uint32_t timeMs, double x, double y);

  private:
    std::uint32_t button_ = 0;
    std::uint32_t timeMs_ = 0;
    double x_ = 0;
    double y_ = 0;
    int count_ = 0;
};

}  // namespace mirtok::wayland
