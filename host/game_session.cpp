/*
 * Parses the seed text strictly and builds a session's movie and link around one player.
 */
#include "host/game_session.h"

#include <charconv>

namespace mirtok::host {

std::optional<std::uint32_t> dealSeedFrom(std::string_view text) {
    std::uint32_t seed = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    // Parsing stops at the first non-digit, so "12x" yields 12 and only the `ptr` test rejects it;
    // 4294967296 fails through `ec`.
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return seed;
}

GameSession::GameSession(player::PlayerServices services, MainWindow& window,
                         PlayerLink::ErrorReport reportError)
    : player_(services, movie::Movie::rootFrames),
      movie_(player_),
      link_(player_, window, std::move(reportError)) {}

}  // namespace mirtok::host
