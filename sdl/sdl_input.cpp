/*
 * Translates SDL's mouse-button and key events into the session's input events. toInputEvent picks
 * the kind from the event's type, and buttonOf and keyCodeFor reduce SDL's values to those the
 * session uses; nothing is kept between calls.
 */
#include "sdl/sdl_input.h"

namespace mirtok::host {

int keyCodeFor(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_TAB:
            return session::keyTab;
        default:
            return 0;
    }
}

namespace {

session::InputEvent::MouseButton buttonOf(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return session::InputEvent::MouseButton::Left;
        case SDL_BUTTON_MIDDLE:
            return session::InputEvent::MouseButton::Middle;
        case SDL_BUTTON_RIGHT:
            return session::InputEvent::MouseButton::Right;
        default:
            return session::InputEvent::MouseButton::Other;
    }
}

}  // namespace

std::optional<session::InputEvent> toInputEvent(const SDL_Event& event, StagePlacement stage) {
    session::InputEvent e;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.kind = event.type == SDL_MOUSEBUTTONDOWN ? session::InputEvent::Kind::MouseDown
                                                       : session::InputEvent::Kind::MouseUp;
            e.button = buttonOf(event.button.button);
            e.clicks = event.button.clicks;
            // With the stage at x 100 and scale 2, a click at 300 maps to (300 - 100) / 2 = 100,
            // and one at 80 to -10: points off the stage are passed on, not dropped.
            e.at = {(event.button.x - stage.x) / stage.scale,
                    (event.button.y - stage.y) / stage.scale};
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            e.kind = event.type == SDL_KEYDOWN ? session::InputEvent::Kind::KeyDown
                                               : session::InputEvent::Kind::KeyUp;
            e.keyCode = keyCodeFor(event.key.keysym.sym);
            // KMOD_ALT covers the left and the right Alt key, so either sets the flag.
            e.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            break;
        default:
            return std::nullopt;
    }
    return e;
}

}  // namespace mirtok::host
