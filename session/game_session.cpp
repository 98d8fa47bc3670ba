/*
 * Runs one game by passing work to the player through guarded(), which reports a standard
 * exception instead of letting it out. Once close() has set ended_, input and due frames no longer
 * reach the player. pictureState() hashes the clip tree, and drawIfChanged() compares that with
 * the last picture drawn.
 */
#include "session/game_session.h"

#include <charconv>

#include "session/drawn_state.h"

namespace mirtok::session {

std::optional<std::uint32_t> dealSeedFrom(std::string_view text) {
    std::uint32_t seed = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    // A parse that stops early is refused: "12x" leaves ptr at the x.
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return seed;
}

GameSession::GameSession(player::PlayerServices services, PlayerLink::ErrorReport reportError)
    : reportError_(std::move(reportError)),
      urls_(services.urls),
      player_({services.clock, services.random, services.sound, services.store, urls_},
              movie::Movie::rootFrames),
      movie_(player_),
      link_(player_, static_cast<MainWindow&>(*this), reportError_) {}

GameSession::~GameSession() = default;

void GameSession::start() {
    guarded([this] { player_.tick(); });
}

bool GameSession::input(const InputEvent& event, player::PlayerInput* target) {
    bool Handled = false;
    ApplicationEvents1Message(event, Handled);
    // The filter has already run even after the end, so its verdict is still returned.
    if (!Handled && !ended_) {
        guarded([&] { deliver(target ? *target : player_, event); });
    }
    return Handled;
}

void GameSession::runDueFrames() {
    if (!ended_) {
        guarded([this] { player_.runDueFrames(); });
    }
}

std::optional<double> GameSession::nextFrameDueMs() const {
    return ended_ ? std::nullopt : player_.nextFrameDueMs();
}

std::uint64_t GameSession::pictureState() const {
    return drawnState(player_.root());
}

}  // namespace mirtok::session
