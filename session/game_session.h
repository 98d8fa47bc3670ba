#pragma once
// One running game: the player, the movie on it and the link to the command channel, built
// and torn down in the one safe order, and the policy every front end shares around them: the
// first tick, filter-then-deliver, the due frames, "draw only when the picture changed", and
// the end the movie asks for. A front end is then only its platform's loop, canvas and
// services.

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>

#include "movie/movie.h"
#include "player/player.h"
#include "session/input_filter.h"
#include "session/player_link.h"
#include "session/web_address.h"

namespace mirtok::session {

// A fixed seed for the deals, as a host is handed it (an environment variable, a page's query):
// the whole text a decimal number that fits 32 bits, else nothing and the deals are random.
std::optional<std::uint32_t> dealSeedFrom(std::string_view text);

class GameSession final : private MainWindow {
  public:
    // Everything passed in outlives the session. A script's error is reported and the game
    // goes on.
    GameSession(player::PlayerServices services, PlayerLink::ErrorReport reportError);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;
    ~GameSession() override;

    // The root's second frame deals: run it at once, so that the first picture shows the deal.
    void start();
    // An input event passes the application-wide filter, then reaches the player (or
    // `target`, where a test stands in for it); returns whether the filter dropped it, so
    // that the front end keeps its platform from acting on it either. Nothing reaches the
    // game once it has ended.
    bool input(const InputEvent& event, player::PlayerInput* target = nullptr);
    // Runs the frames that fell due on the clock.
    void runDueFrames();
    // When the next frame falls due; nothing while nothing animates (or once the game has
    // ended), and the front end then sleeps until input.
    std::optional<double> nextFrameDueMs() const;
    // True once the movie asked to close (its Exit): the front end then ends the game.
    bool ended() const { return ended_; }

    // Calls `draw(root, whole)` (or `draw(root)`) when the stage changed since the last picture
    // drawn, or always with `force`; returns whether it drew. `whole` says that the canvas holds no
    // picture to build on (the first, a forced one, or one after a failed or forgotten picture):
    // all of it is drawn, else only where the picture changed (the renderer's damage). A picture
    // whose drawing throws is reported and not counted as shown, so the next call tries again,
    // whole.
    template <typename Draw>
    bool drawIfChanged(Draw&& draw, bool force = false);
    // The last picture no longer stands (a new density, a lost surface): the next draw draws.
    void forgetPicture() { shown_.reset(); }

    player::Player& player() { return player_; }
    const player::Player& player() const { return player_; }
    movie::Movie& movie() { return movie_; }
    const movie::Movie& movie() const { return movie_; }

  private:
    void close() override { ended_ = true; }
    std::uint64_t pictureState() const;
    template <typename F>
    bool guarded(F&& f);

    PlayerLink::ErrorReport reportError_;
    bool ended_ = false;
    std::optional<std::uint64_t> shown_;
    WebAddressOpener urls_;  // before the player, which opens through it
    // Declared in build order, so torn down in reverse: the link first, then the movie, and
    // the player, which both hold, last.
    player::Player player_;
    movie::Movie movie_;
    PlayerLink link_;
};

template <typename F>
bool GameSession::guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        if (reportError_) {
            reportError_(e.what());
        }
        return false;
    }
}

template <typename Draw>
bool GameSession::drawIfChanged(Draw&& draw, bool force) {
    const std::uint64_t state = pictureState();
    if (!force && shown_ == state) {
        return false;
    }
    const bool whole = force || !shown_;
    const auto& root = static_cast<const player::Clip&>(player_.root());
    if (!guarded([&] {
            if constexpr (std::is_invocable_v<Draw, const player::Clip&, bool>) {
                draw(root, whole);
            } else {
                draw(root);  // draws all of it every time
            }
        })) {
        shown_.reset();
        return false;
    }
    shown_ = state;
    return true;
}

}  // namespace mirtok::session
