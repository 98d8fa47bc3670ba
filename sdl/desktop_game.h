#pragma once
// The desktop game from its settings to its end, the same wherever SDL shows the window; a
// platform's front end starts the video first and hands in its own services.

#include <functional>

#include "player/url_opener.h"
#include "sdl/tfm_main.h"
#include "sdl/window_canvas.h"

namespace mirtok::host {

// What differs from one desktop platform to the next; all of it outlives the run.
struct DesktopPlatform {
    player::UrlOpener& urls;
    WindowSetup window;
    // The scale on display `index`, where it differs from one display to the next (see
    // FormServices::displayScale); empty where one scale holds for the whole desktop.
    std::function<double(int index)> displayScale = nullptr;
    // Runs the main form until its window closes, where the platform has a window of its own;
    // empty: SDL's TfmMain, made with `window` and `displayScale`.
    std::function<void(const FormServices& services)> runForm = nullptr;
};

// Opens the settings store, the sound and the main form, runs the form until its window
// closes, and gives the program's exit code. The video is up already. Throws StartupError
// where the window cannot be made.
int runDesktopGame(const DesktopPlatform& platform);

}  // namespace mirtok::host
