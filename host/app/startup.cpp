#include "host/app/startup.h"

#include <cstdlib>
#include <string_view>

#include <SDL.h>

#include "host/app/desktop_scale.h"
#include "host/app/wayland_outputs.h"
#include "mirtok_version.h"

namespace mirtok::host {

namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool isDisplayDriver(const char* driver) {
    if (!driver) {
        return false;
    }
    const std::string_view d(driver);
    return d == "x11" || d == "wayland";
}

const char* chosenVideoDriver(bool playerChose, bool wayland, bool x11,
                              const std::function<int()>& waylandScale) {
    if (playerChose || (!wayland && !x11)) {
        return nullptr;
    }
    if (!wayland) {
        return "x11";  // no Wayland to try, and to complain about
    }
    if (!x11) {
        return "wayland";
    }
    // Both: Wayland's own driver draws through a GL renderer, which costs several times the
    // memory, threads and start-up of X11's window surface (measured on sway with Xwayland:
    // see the README's figures). It is worth that only where Xwayland's picture would be
    // scaled up by the compositor, blurred: on an output of scale 2 and more (fractional
    // ones included, which Wayland reports as the next whole number).
    return waylandScale() > 1 ? "wayland" : "x11";
}

VideoSession::VideoSession() {
    // On X11 the window shows a picture drawn on the CPU: SDL's GL path would cost tens of
    // megabytes and a tenth of a second on a machine without a GPU, for nothing. (Wayland's
    // driver has no window surface without GL: there the game draws through a renderer.)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that brings the window forward also presses what it lands on.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A small window among others: the desktop's compositor keeps working as usual.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Its own frame tells every compositor the window's one size, so that even a tiling one
    // floats it, with title and close box.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1");
    // The compositor finds the window's menu entry and icon by its app id. SDL 2.26 takes
    // it from this variable only; the player's own setting stays.
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", MIRTOK_APP_ID, 0);

    const bool wayland = isSet("WAYLAND_DISPLAY");
    const bool x11 = isSet("DISPLAY");
    // Asked before SDL, whose display libraries would each print a complaint of their own.
    if (!wayland && !x11) {
        throw StartupError(
            "no display to show the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set)");
    }
    const char* chosen = chosenVideoDriver(isSet("SDL_VIDEODRIVER"), wayland, x11,
                                           [] { return waylandOutputScale(); });
    if (chosen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, chosen);
    }
    const std::string_view asked = chosen ? chosen : std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv(asked.starts_with("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY");
    const std::string where = display ? std::string(" \"") + display + "\"" : std::string();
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
    driver_ = driver;
}

VideoSession::~VideoSession() {
    SDL_Quit();
}

WindowSetup windowSetupFor(const std::string& driver) {
    const DrawingPath path = drawingPathFor(driver);
    if (path == DrawingPath::StreamingTexture) {
        return {path, 1};
    }
    if (const std::optional<int> scale = gdkScale(std::getenv("GDK_SCALE"))) {
        return {path, double(*scale)};
    }
    return {path, x11Scale(std::nullopt, xftDpi(xResources(nullptr).c_str()))};
}

}  // namespace mirtok::host
