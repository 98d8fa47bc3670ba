#include "host/input_filter.h"

namespace mirtok::host {

void ApplicationEvents1Message(const InputEvent& Msg, bool& Handled) {
    if (Msg.kind == InputEvent::Kind::MouseDown && Msg.button == InputEvent::MouseButton::Right &&
        Msg.clicks < 2) {
        Handled = true;
    }
    if (Msg.kind == InputEvent::Kind::KeyDown && Msg.keyCode == keyTab && !Msg.alt) {
        Handled = true;
    }
}

}  // namespace mirtok::host
