#pragma once
// The main form: one fixed window titled "MIRTOK Calculator" whose client area is the player
// view `calc`, and the application-wide input hook `ApplicationEvents1`. Its loop sleeps
// until the next input or the next frame that can change something.

#include <functional>
#include <memory>
#include <string_view>

#include <SDL.h>

#include "host/app/player_view.h"
#include "host/channel/player_control.h"
#include "host/game_session.h"
#include "host/input_filter.h"
#include "player/clock.h"
#include "player/local_store.h"
#include "player/random.h"
#include "player/sound.h"
#include "player/url_opener.h"

namespace mirtok::host {

inline constexpr const char* applicationTitle = "MIRTOK Calculator";

// What the form needs from outside; all of it outlives the form.
struct FormServices {
    player::SoundSink& sound;
    player::UrlOpener& urls;
    player::LocalStore& store;
    // Runs once the window shows its first picture: for what can wait until then.
    std::function<void()> whenShown;
};

class TfmMain final : public MainWindow {
  public:
    // Creates the window (hidden until the loop runs), then `calc` with the movie playing,
    // then the input hook. Throws StartupError when the window cannot be made or drawn on.
    TfmMain(FormServices services, WindowSetup setup);
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;
    ~TfmMain() override;

    // Shows the window centred and takes events until a close; then returns.
    void run();
    // Asks the loop to end; returns at once, so the script that asked finishes first.
    void close() override { closeRequested_ = true; }

  private:
    // Every input event passes here before anything else sees it.
    struct ApplicationEvents {
        void OnMessage(const InputEvent& Msg, bool& Handled) {
            ApplicationEvents1Message(Msg, Handled);
        }
    };

    void handle(const SDL_Event& event);
    void deliver(const InputEvent& event);
    void runDueFrames();
    int waitTimeoutMs() const;
    void reportError(std::string_view message);

    SDL_Window* window_ = nullptr;
    player::SteadyClock clock_;
    player::SeededRandom random_;
    std::unique_ptr<PlayerView> calc;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<ApplicationEvents> ApplicationEvents1;
    std::function<void()> whenShown_;
    bool closeRequested_ = false;
    bool exposed_ = true;
};

}  // namespace mirtok::host
