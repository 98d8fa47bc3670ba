#pragma once
// The application-wide input filter: every input event of the window passes it before the
// player sees anything. Written on an event type of our own, so it is tested without SDL.

#include "player/geometry.h"
#include "player/player.h"

namespace mirtok::session {

struct InputEvent {
    enum class Kind { MouseDown, MouseUp, KeyDown, KeyUp };
    using MouseButton = player::MouseButton;

    Kind kind = Kind::KeyDown;
    MouseButton button = MouseButton::Left;
    int clicks = 1;   // 2 for the press of a double click
    int keyCode = 0;  // the player's key codes: 9 Tab, 13 Enter, 27 Escape; 0 for the rest
    bool alt = false;
    player::Point at;  // stage coordinates
};

inline constexpr int keyTab = 9;

// Sets `Handled` to drop the event: a right-button press and a Tab press, alone or with Shift
// or Ctrl. Tab with Alt held is the window manager's, and passes; so does everything else,
// the right button's release and the second press of a right double click included (the
// desktop reports that one as an event of its own, which the filter does not match).
void ApplicationEvents1Message(const InputEvent& Msg, bool& Handled);

// Hands an event that passed the filter to the player as it came, as every host does: what
// the player makes of a button or a key is its own affair.
void deliver(player::PlayerInput& input, const InputEvent& event);

}  // namespace mirtok::session
