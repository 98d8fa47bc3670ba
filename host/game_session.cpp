#include "host/game_session.h"

namespace mirtok::host {

GameSession::GameSession(player::PlayerServices services, MainWindow& window,
                         PlayerLink::ErrorReport reportError)
    : player_(services, movie::Movie::rootFrames),
      movie_(player_),
      link_(player_, window, std::move(reportError)) {}

}  // namespace mirtok::host
