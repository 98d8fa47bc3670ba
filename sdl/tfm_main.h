#pragma once
// The main form: one fixed window titled "MIRTOK Calculator" whose client area is the player
// view `calc`, and the application-wide input hook `ApplicationEvents1`. Its loop sleeps
// until the next input or the next frame that can change something.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <SDL.h>

#include "player/clock.h"
#include "player/local_store.h"
#include "player/random.h"
#include "player/sound.h"
#include "player/url_opener.h"
#include "sdl/player_view.h"
#include "session/game_session.h"
#include "session/input_filter.h"

namespace mirtok::host {

inline constexpr const char* applicationTitle = "MIRTOK Calculator";

// The main window, hidden, centred, of the stage's size at the setup's scale. Throws
// StartupError where it cannot be made.
SDL_Window* createMainWindow(WindowSetup setup);

// The deals' seed: MIRTOK_SEED's where it is set, so that tests of the window know what it
// shows; else a random one.
std::uint32_t dealSeed();

// How long a front end's loop may wait for input before the session's next frame falls due:
// -1 while nothing plays (until input), 0 where one is due now.
int waitTimeoutMs(const session::GameSession& session, const player::MillisecondClock& clock);

// An error inside an event handler, shown in a message box over `window` (or none), after
// which the game goes on; on stderr where there is no box to show.
void showError(SDL_Window* window, std::string_view message);

// What the form needs from outside; all of it outlives the form.
struct FormServices {
    player::SoundSink& sound;
    player::UrlOpener& urls;
    player::LocalStore& store;
    // Runs once the window shows its first picture: for what can wait until then.
    std::function<void()> whenShown;
    // Where the filtered input goes instead of the player: for tests of the event path.
    player::PlayerInput* input = nullptr;
    // Where the desktop's scale differs from one display to the next (Windows, per monitor):
    // the scale on display `index`. The form follows the window onto another display, sized
    // and drawn anew at that display's scale.
    std::function<double(int index)> displayScale = nullptr;
};

class TfmMain final {
  public:
    // Creates the window (hidden until the loop runs), then `calc` with the movie playing,
    // then the input hook. Throws StartupError when the window cannot be made or drawn on.
    TfmMain(FormServices services, WindowSetup setup);
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;
    ~TfmMain();

    // Shows the window centred and takes events until the close box or the movie's Exit;
    // then returns.
    void run();

  private:
    bool closing() const { return closeBox_ || session_->ended(); }
    void handle(const SDL_Event& event);
    void reportError(std::string_view message);
    void followDisplay(int index);
    void redrawFrame();

    SDL_Window* window_ = nullptr;
    player::SteadyClock clock_;
    player::SeededRandom random_;
    std::unique_ptr<PlayerView> calc;
    std::unique_ptr<session::GameSession> session_;
    std::function<void()> whenShown_;
    player::PlayerInput* input_ = nullptr;
    std::function<double(int)> displayScale_;
    bool fullscreenWhenMaximized_ = false;
    const bool onWayland_;
    bool closeBox_ = false;
    bool presentAgain_ = true;  // the whole picture, drawn and shown, changed or not
};

}  // namespace mirtok::host
