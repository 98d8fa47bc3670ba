/*
 * Turns SDL's mouse and key events into the input filter's own event type. toInputEvent picks the
 * kind from the SDL type, takes button names from buttonOf and key codes from keyCodeFor, and
 * divides positions by the scale, which must not be zero. Nothing is kept between calls, so an
 * event's result depends on its arguments alone.
 */
#include "host/app/sdl_input.h"

namespace mirtok::host {

int keyCodeFor(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        // SDL names letter keys by their lower-case character, with or without Shift, so SDLK_c
        // comes out as 67, 'C'.
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        // Relies on SDL numbering F1 to F12 in one run: F5 gives 112 + 4 = 116.
        return 112 + (key - SDLK_F1);
    }
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_TAB:
            return keyTab;
        case SDLK_SPACE:
            return 32;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 17;
        case SDLK_LALT:
        case SDLK_RALT:
            return 18;
        case SDLK_PAGEUP:
            return 33;
        case SDLK_PAGEDOWN:
            return 34;
        case SDLK_END:
            return 35;
        case SDLK_HOME:
            return 36;
        case SDLK_LEFT:
            return 37;
        case SDLK_UP:
            return 38;
        case SDLK_RIGHT:
            return 39;
        case SDLK_DOWN:
            return 40;
        case SDLK_INSERT:
            return 45;
        case SDLK_DELETE:
            return 46;
        default:
            // Keypad digits end here too: their SDL codes lie outside SDLK_0 to SDLK_9.
            return 0;
    }
}

namespace {

InputEvent::MouseButton buttonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return InputEvent::MouseButton::Left;
        case SDL_BUTTON_MIDDLE:
            return InputEvent::MouseButton::Middle;
        case SDL_BUTTON_RIGHT:
            return InputEvent::MouseButton::Right;
        // Further buttons still make a press or release event, just with no button named.
        default:
            return InputEvent::MouseButton::None;
    }
}

}  // namespace

std::optional<InputEvent> toInputEvent(const SDL_Event& event, double scale) {
    InputEvent e;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown
                                                       : InputEvent::Kind::MouseUp;
            e.button = buttonOf(event.button.button);
            e.clicks = event.button.clicks;
            // The division is in double, so fractions survive: x = 301 at scale 2 becomes 150.5.
            e.at = {event.button.x / scale, event.button.y / scale};
            break;
        case SDL_MOUSEMOTION:
            e.kind = InputEvent::Kind::MouseMove;
            e.at = {event.motion.x / scale, event.motion.y / scale};
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            e.kind =
                event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            e.keyCode = keyCodeFor(event.key.keysym.sym);
            const Uint16 mod = event.key.keysym.mod;
            // Each KMOD mask joins the left and right key's bits, so either one sets the flag.
            e.shift = (mod & KMOD_SHIFT) != 0;
            e.ctrl = (mod & KMOD_CTRL) != 0;
            e.alt = (mod & KMOD_ALT) != 0;
            break;
        }
        default:
            return std::nullopt;
    }
    return e;
}

}  // namespace mirtok::host
