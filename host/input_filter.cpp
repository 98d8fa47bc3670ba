/*
 * Sorts input events in two independent steps: one flags those to be swallowed, the other turns
 * events into player calls. `deliver` never sees the flag, so acting on it is left to the caller.
 */
#include "host/input_filter.h"

namespace mirtok::host {

void ApplicationEvents1Message(const InputEvent& Msg, bool& Handled) {
    // `Handled` is only ever set, never cleared, so it must come in initialised. A right press
    // with `clicks` at 2 or more is not flagged.
    if (Msg.kind == InputEvent::Kind::MouseDown && Msg.button == InputEvent::MouseButton::Right &&
        Msg.clicks < 2) {
        Handled = true;
    }
    // Tab with Alt held stays unflagged.
    if (Msg.kind == InputEvent::Kind::KeyDown && Msg.keyCode == keyTab && !Msg.alt) {
        Handled = true;
    }
}

void deliver(player::Player& player, const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::MouseDown:
            if (event.button == InputEvent::MouseButton::Left) {
                player.mouseDown(event.at);
            }
            break;
        case InputEvent::Kind::MouseUp:
            if (event.button == InputEvent::MouseButton::Left) {
                player.mouseUp(event.at);
            }
            break;
        case InputEvent::Kind::KeyDown:
            player.keyDown(event.keyCode);
            break;
        case InputEvent::Kind::KeyUp:
            player.keyUp(event.keyCode);
            break;
        case InputEvent::Kind::MouseMove:
        case InputEvent::Kind::Other:
            break;
    }
}

}  // namespace mirtok::host
