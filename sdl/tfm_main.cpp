#include "sdl/tfm_main.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <string_view>

#include "movie/stage_layout.h"
#include "sdl/sdl_input.h"
#include "sdl/startup_error.h"
#include "sdl/window_icon.h"

namespace mirtok::host {

std::uint32_t dealSeed() {
    const char* text = std::getenv("MIRTOK_SEED");
    return session::dealSeedFrom(text ? std::string_view(text) : std::string_view())
        .value_or(std::random_device{}());
}

int waitTimeoutMs(const session::GameSession& session, const player::MillisecondClock& clock) {
    const std::optional<double> due = session.nextFrameDueMs();
    if (!due) {
        return -1;  // nothing plays: sleep until input
    }
    const double ms = *due - clock.nowMs();
    return ms <= 0 ? 0 : static_cast<int>(std::ceil(ms));
}

void showError(SDL_Window* window, std::string_view message) {
    const std::string text(message);
    // The box runs a loop of its own; the game goes on once it is dismissed. Where SDL has
    // no box to show (Wayland without zenity), the message goes to stderr and the game on.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, applicationTitle, text.c_str(), window) !=
        0) {
        std::fprintf(stderr, "mirtok-calculator: %s\n", text.c_str());
    }
}

namespace {

bool onWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "wayland";
}

int keepAllButExposes(void* window, SDL_Event* event) {
    return event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_EXPOSED ||
           event->window.windowID != *static_cast<const Uint32*>(window);
}

}  // namespace

SDL_Window* createMainWindow(WindowSetup setup) {
    // Where the driver scales, the window is sized in points and has as many pixels under
    // them as the output gives.
    const Uint32 flags =
        SDL_WINDOW_HIDDEN |
        (setup.path == DrawingPath::StreamingTexture ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    SDL_Window* window = SDL_CreateWindow(
        applicationTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(std::lround(movie::layout::stageWidth * setup.scale)),
        static_cast<int>(std::lround(movie::layout::stageHeight * setup.scale)), flags);
    if (!window) {
        throw StartupError(std::string("cannot create the window: ") + SDL_GetError());
    }
    return window;
}

TfmMain::TfmMain(FormServices services, WindowSetup setup)
    : window_(createMainWindow(setup)),
      random_(dealSeed()),
      whenShown_(std::move(services.whenShown)),
      input_(services.input),
      displayScale_(std::move(services.displayScale)),
      fullscreenWhenMaximized_(setup.fullscreenWhenMaximized),
      onWayland_(onWayland()) {
    try {
        setWindowIcon(window_);
        calc = std::make_unique<PlayerView>(window_, setup);
        session_ = std::make_unique<session::GameSession>(
            player::PlayerServices{clock_, random_, services.sound, services.store, services.urls},
            [this](std::string_view message) { reportError(message); });
    } catch (...) {
        // ~TfmMain does not run for a constructor that throws.
        session_.reset();
        calc.reset();
        SDL_DestroyWindow(window_);
        throw;
    }
}

TfmMain::~TfmMain() {
    session_.reset();
    calc.reset();
    SDL_DestroyWindow(window_);
}

void TfmMain::run() {
    session_->start();
    SDL_ShowWindow(window_);
    while (!closing()) {
        SDL_Event event;
        const int timeout = waitTimeoutMs(*session_, clock_);
        const bool got =
            timeout < 0 ? SDL_WaitEvent(&event) == 1 : SDL_WaitEventTimeout(&event, timeout) == 1;
        if (got) {
            handle(event);
            while (!closing() && SDL_PollEvent(&event) == 1) {
                handle(event);
            }
        }
        if (closing()) {
            break;
        }
        session_->runDueFrames();
        const bool force = presentAgain_ || calc->pixelsChanged();
        presentAgain_ = false;
        session_->drawIfChanged(
            [this](const player::Clip& root, bool whole) { calc->paint(root, whole); }, force);
        if (whenShown_) {
            const auto shown = std::move(whenShown_);
            whenShown_ = nullptr;
            shown();
        }
    }
}

void TfmMain::handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        // The close box ends the program without the movie hearing of it.
        closeBox_ = true;
        return;
    }
    if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            followDisplay(event.window.data1);
        }
        if (event.window.event == SDL_WINDOWEVENT_MAXIMIZED && fullscreenWhenMaximized_) {
            // Desktops leave a window of one size floating; a kiosk (cage) maximizes it to its
            // whole screen. SDL 2.26's Wayland driver keeps a fixed-size window at its own size
            // whatever a maximized configure says: the stage would sit in the screen's corner,
            // libdecor's title bar above the screen. A fullscreen window takes the compositor's
            // size, which the stage is then centred in, and libdecor draws no frame for it.
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED && onWayland_) {
            redrawFrame();
        }
        // Each follows a configure or an expose. On Wayland the frame that libdecor draws
        // for it shows only with the window's next commit: a picture must follow, changed
        // or not.
        presentAgain_ = true;
        return;
    }
    if (const std::optional<session::InputEvent> input = toInputEvent(event, calc->placement())) {
        session_->input(*input, input_);
    }
}

// On Wayland an expose is libdecor asking for the window's commit once it drew its frame.
// libdecor 0.1 damages each part of the frame only after committing it, so a part's damage
// goes with its next drawing: a part drawn anew at a larger scale (as the window enters a
// denser output) would be shown only as far as its previous, smaller picture reached, the rest
// left stale or, as libdecor has already freed the picture shown, empty. Drawing the frame once
// more commits the whole damage before the window's commit; a passing change of title is
// what makes libdecor draw it.
void TfmMain::redrawFrame() {
    const std::string passing = std::string(applicationTitle) + " ";
    SDL_SetWindowTitle(window_, passing.c_str());
    SDL_SetWindowTitle(window_, applicationTitle);
    // Those drawings ask for the commit again, which the one asked for already answers.
    Uint32 id = SDL_GetWindowID(window_);
    SDL_FilterEvents(keepAllButExposes, &id);
}

void TfmMain::followDisplay(int index) {
    if (!displayScale_) {
        return;
    }
    const double scale = displayScale_(index);
    if (scale == calc->scale()) {
        return;
    }
    calc->setScale(scale);
    SDL_SetWindowSize(window_, static_cast<int>(std::lround(movie::layout::stageWidth * scale)),
                      static_cast<int>(std::lround(movie::layout::stageHeight * scale)));
    presentAgain_ = true;
}

void TfmMain::reportError(std::string_view message) {
    showError(window_, message);
    presentAgain_ = true;
}

}  // namespace mirtok::host
