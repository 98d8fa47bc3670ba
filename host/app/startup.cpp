#include "host/app/startup.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace mirtok::host {

namespace {

XErrorHandler previousXErrorHandler = nullptr;

// SDL wakes its sleeping event loop by sending an event to the window over a connection of
// its own. One sent as the window closes may reach the server after the window is gone, and
// the error comes back when SDL closes that connection at the very end: Xlib's default
// answer, ending the process with code 1, would turn a clean close into a failure. Every
// other error gets Xlib's default answer.
int ignoreLateWakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return previousXErrorHandler ? previousXErrorHandler(display, error) : 0;
}

}  // namespace

bool isDisplayDriver(const char* driver) {
    if (!driver) {
        return false;
    }
    const std::string_view d(driver);
    return d == "x11" || d == "wayland";
}

int desktopScale(const char* gdkScale) {
    if (!gdkScale) {
        return 1;
    }
    const std::string_view text(gdkScale);
    int scale = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (ec != std::errc{} || end != text.data() + text.size() || scale < 1 || scale > 4) {
        return 1;
    }
    return scale;
}

VideoSession::VideoSession() {
    // The window shows a picture drawn on the CPU: SDL's GL path would cost tens of megabytes
    // and a tenth of a second on a machine without a GPU, for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that brings the window forward also presses what it lands on.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A small window among others: the desktop's compositor keeps working as usual.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Asked before SDL, whose display libraries would each print a complaint of their own.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        throw StartupError(
            "no display to show the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set)");
    }
    const char* const display = std::getenv("DISPLAY");
    if (display && !std::getenv("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // no Wayland to try, and to complain about
    }
    const std::string where = display ? std::string(" \"") + display + "\"" : std::string();
    // Before SDL: it keeps the handler it finds and puts it back before it closes its
    // connections, which is when that error arrives.
    previousXErrorHandler = XSetErrorHandler(ignoreLateWakeups);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw StartupError("cannot reach the display" + where + ": " + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!isDisplayDriver(driver)) {
        const std::string name = driver ? driver : "none";
        SDL_Quit();
        throw StartupError("cannot reach the display" + where + " (SDL offered only its \"" + name +
                           "\" video driver, which shows nothing)");
    }
}

VideoSession::~VideoSession() {
    SDL_Quit();
}

}  // namespace mirtok::host
