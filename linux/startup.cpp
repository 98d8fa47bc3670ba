#include "linux/startup.h"

#include <cstdlib>
#include <string_view>

#include <SDL.h>

#include "linux/desktop_scale.h"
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

SessionDisplays sessionDisplays() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return {isSet("SDL_VIDEODRIVER"), isSet("WAYLAND_DISPLAY"), isSet("DISPLAY"),
            asked && std::string_view(asked).starts_with("wayland")};
}

DriverChoice chosenVideoDriver(SessionDisplays displays,
                               const std::function<WaylandCompositor()>& compositor) {
    if (displays.playerChose ? !displays.playerChoseWayland : !displays.wayland) {
        // No Wayland to try, and to complain about.
        return {displays.playerChose || !displays.x11 ? nullptr : "x11"};
    }
    const WaylandCompositor wayland = compositor();
    if (wayland.reached && !wayland.seat) {
        if (displays.x11) {
            return {"x11",
                    "the Wayland compositor offers no seat (no keyboard or pointer); "
                    "starting on X11 instead"};
        }
        throw StartupError(
            "the Wayland compositor offers no seat (no keyboard or pointer) to play with, "
            "and there is no X11 display (DISPLAY) to start on instead");
    }
    if (displays.playerChose) {
        return {};
    }
    if (!displays.x11) {
        return {"wayland"};
    }
    // Both. At 1x Xwayland shows the very same pixels as a native window. So native only
    // where Xwayland's picture would be scaled up by the compositor, blurred: an output of
    // scale 2 and more (a fractional one reports the next whole number).
    return {wayland.largestScale > 1 ? "wayland" : "x11"};
}

const char* standInDriver(SessionDisplays displays, const char* failed) {
    const bool oursFailed =
        !displays.playerChose && failed && std::string_view(failed) == "wayland";
    return oursFailed && displays.x11 ? "x11" : nullptr;
}

VideoSession::VideoSession(const char* driver) {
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
    // The window is sized in points and drawn at the output's own density (SDL 2's way):
    // sdl2-compat has SDL 3 size Wayland windows in the output's pixels instead, which at a
    // scale of 2 would halve the stage. Known only to SDL 3; over sdl2-compat's own setting,
    // made as its SDL_Init starts, but not over the player's.
    constexpr const char* scaleToDisplay = "SDL_VIDEO_WAYLAND_SCALE_TO_DISPLAY";
    if (!isSet(scaleToDisplay)) {
        SDL_SetHintWithPriority(scaleToDisplay, "0", SDL_HINT_OVERRIDE);
    }
    // Asked before SDL, whose display libraries would each print a complaint of their own.
    if (!isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY")) {
        throw StartupError(
            "no display to show the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set)");
    }
    if (driver) {
        // Over the player's SDL_VIDEODRIVER too: a driver is named here where that one
        // cannot run.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    }
    const char* asked = driver ? driver : std::getenv("SDL_VIDEODRIVER");
    const bool toWayland = asked && std::string_view(asked).starts_with("wayland");
    const char* display = std::getenv(toWayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    const std::string where = display ? std::string(" \"") + display + "\"" : std::string();
    // The desktop finds the window's menu entry and icon by its app id on Wayland and by
    // its class on X11: both the desktop file's name. SDL 2 takes them from these variables
    // only, as its video starts (on X11 the executable's name otherwise); SDL 3 under
    // sdl2-compat takes either as its one app id, for both. The player's own setting stays,
    // and ours goes no further than SDL (not to the programs that More Games starts).
    const bool setAppId =
        !std::getenv("SDL_VIDEO_WAYLAND_WMCLASS") && !std::getenv("SDL_VIDEO_X11_WMCLASS");
    if (setAppId) {
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", MIRTOK_APP_ID, 0);
        setenv("SDL_VIDEO_X11_WMCLASS", MIRTOK_APP_ID, 0);
    }
    const int started = SDL_Init(SDL_INIT_VIDEO);
    if (setAppId) {
        unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
        unsetenv("SDL_VIDEO_X11_WMCLASS");
    }
    if (started != 0) {
        throw StartupError("cannot reach the display" + where + ": " + SDL_GetError());
    }
    const char* running = SDL_GetCurrentVideoDriver();
    if (!isDisplayDriver(running)) {
        const std::string name = running ? running : "none";
        SDL_Quit();
        throw StartupError("cannot reach the display" + where + " (SDL offered only its \"" + name +
                           "\" video driver, which shows nothing)");
    }
    driver_ = running;
}

VideoSession::~VideoSession() {
    SDL_Quit();
}

WindowSetup windowSetupFor(const std::string& driver) {
    const DrawingPath path = drawingPathFor(driver);
    if (path == DrawingPath::StreamingTexture) {
        return {path, 1, true};
    }
    if (const std::optional<int> scale = gdkScale(std::getenv("GDK_SCALE"))) {
        return {path, double(*scale)};
    }
    return {path, x11Scale(std::nullopt, xftDpi(xResources(nullptr).c_str()))};
}

}  // namespace mirtok::host
