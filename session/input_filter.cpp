/*
 * Marks right-button presses and Tab as handled, and turns the events let through into the
 * matching PlayerInput calls.
 */
#include "session/input_filter.h"

namespace mirtok::session {

// Handled is only set, never cleared, so the caller must pass it in as false.
void ApplicationEvents1Message(const InputEvent& Msg, bool& Handled) {
    if (Msg.kind == InputEvent::Kind::MouseDown && Msg.button == InputEvent::MouseButton::Right &&
        Msg.clicks < 2) {
        Handled = true;
    }
    if (Msg.kind == InputEvent::Kind::KeyDown && Msg.keyCode == keyTab && !Msg.alt) {
        Handled = true;
    }
}

// The click count and alt are not passed on: the second press of a double click arrives as a plain
// mouseDown.
void deliver(player::PlayerInput& input, const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::MouseDown:
            input.mouseDown(event.at, event.button);
            break;
        case InputEvent::Kind::MouseUp:
            input.mouseUp(event.at, event.button);
            break;
        case InputEvent::Kind::KeyDown:
            input.keyDown(event.keyCode);
            break;
        case InputEvent::Kind::KeyUp:
            input.keyUp(event.keyCode);
            break;
    }
}

}  // namespace mirtok::session
