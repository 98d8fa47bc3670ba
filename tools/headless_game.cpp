/*
 * Sets up a game session on a hand-moved clock and drives it with mouse events that themselves
 * advance no time, so callers must step the clock to let the movie's frames run.
 */
#include "tools/headless_game.h"

namespace mirtok::session {

HeadlessGame::HeadlessGame(std::uint32_t seed, player::LocalStore& store)
    : HeadlessGame(std::make_unique<player::SeededRandom>(seed), store) {}

HeadlessGame::HeadlessGame(std::unique_ptr<player::RandomSource> random, player::LocalStore& store)
    : random_(std::move(random)) {
    // The callback keeps this, so the object must not move; random_ is filled first because the
    // session is handed what it points to.
    session_ = std::make_unique<GameSession>(
        player::PlayerServices{clock_, *random_, sounds_, store, urls_},
        [this](std::string_view message) { errors_.emplace_back(message); });
    step();  // the root's second frame starts the game
}

void HeadlessGame::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        clock_.advance(1000.0 / player::Player::frameRate);
        session_->runDueFrames();
    }
}

void HeadlessGame::clickAt(player::Point p) {
    using Kind = InputEvent::Kind;
    session_->input({.kind = Kind::MouseDown, .at = p});
    session_->input({.kind = Kind::MouseUp, .at = p});
}

void HeadlessGame::clickSoundToggle() {
    const auto& area = movie::layout::soundToggleHitArea;
    clickAt({(area.left + area.right) / 2, (area.top + area.bottom) / 2});
}

bool HeadlessGame::waitForHumanTurn(int maxFrames) {
    // The test precedes each step, so no time passes when the turn has already come.
    for (int i = 0; i < maxFrames; ++i) {
        if (state().gameended || state().isplayersmove) {
            return true;
        }
        step();
    }
    return state().gameended || state().isplayersmove;
}

}  // namespace mirtok::session
