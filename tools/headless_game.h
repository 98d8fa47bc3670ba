#pragma once
// The whole game without a window: the real movie, player, channel and opponent, on a manual
// clock, a seeded random source and a store of the caller's choosing. Tests and the simulator
// drive it through the player's input, as a person would.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/movie.h"
#include "movie/stage_layout.h"
#include "session/game_session.h"

namespace mirtok::session {

class HeadlessGame final {
  public:
    // Runs the movie up to its first deal. The store outlives the game.
    HeadlessGame(std::uint32_t seed, player::LocalStore& store);
    HeadlessGame(std::unique_ptr<player::RandomSource> random, player::LocalStore& store);
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    player::Player& player() { return session_->player(); }
    const player::Player& player() const { return session_->player(); }
    movie::Movie& movie() { return session_->movie(); }
    const movie::GameState& state() const { return session_->movie().state(); }
    player::Clip& root() { return session_->player().root(); }
    GameSession& session() { return *session_; }

    // Lets `frames` frames of time pass on the clock, each running what fell due, as a front
    // end's loop does.
    void step(int frames = 1);
    // Time passes without a tick, as when the frame clock runs late.
    void advanceClock(double ms) { clock_.advance(ms); }
    double nowMs() const { return clock_.nowMs(); }

    // Mouse press and release at a stage point, through the input filter as a front end's.
    void clickAt(player::Point p);
    void clickKey(int row, int column) { clickAt(movie::layout::keyCentre(row, column)); }
    void clickButton(movie::layout::PanelButtonIndex button) {
        clickAt(movie::layout::panelButtons[static_cast<unsigned>(button)].faceCentre);
    }
    void clickSoundToggle();

    // Steps until the human may press or the game is over; false if that never came.
    bool waitForHumanTurn(int maxFrames = 200);

    // What the program was asked to do or say.
    bool ended() const { return session_->ended(); }
    int closeRequests() const { return ended() ? 1 : 0; }
    const std::vector<std::string>& errors() const { return errors_; }
    std::vector<std::string>& soundsStarted() { return sounds_.started; }
    const std::vector<std::string>& urlsOpened() const { return urls_.opened; }

  private:
    player::ManualClock clock_;
    std::unique_ptr<player::RandomSource> random_;
    player::RecordingSink sounds_;
    player::RecordingUrlOpener urls_;
    std::vector<std::string> errors_;
    std::unique_ptr<GameSession> session_;
};

}  // namespace mirtok::session
