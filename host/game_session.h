#pragma once
// One running game: the player, the movie on it and the link to the command channel, built
// and torn down in the one safe order. The window and the headless game both stand on it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/player_link.h"
#include "movie/movie.h"
#include "player/player.h"

namespace mirtok::host {

// A fixed seed for the deals, as a host is handed it (an environment variable, a page's query):
// the whole text a decimal number that fits 32 bits, else nothing and the deals are random.
std::optional<std::uint32_t> dealSeedFrom(std::string_view text);

class GameSession final {
  public:
    // Everything passed in outlives the session.
    GameSession(player::PlayerServices services, MainWindow& window,
                PlayerLink::ErrorReport reportError);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    player::Player& player() { return player_; }
    const player::Player& player() const { return player_; }
    movie::Movie& movie() { return movie_; }
    const movie::Movie& movie() const { return movie_; }

  private:
    // Declared in build order, so torn down in reverse: the link first, then the movie, and
    // the player, which both hold, last.
    player::Player player_;
    movie::Movie movie_;
    PlayerLink link_;
};

}  // namespace mirtok::host
