#pragma once
// Wires the player to the command channel: the movie's commands reach calcFSCommand, and the
// channel's answers go back through the player's SetVariable.

#include <functional>
#include <string_view>

#include "player/player.h"
#include "session/channel/command_channel.h"

namespace mirtok::session {

class PlayerLink final : public PlayerControl {
  public:
    // An error inside the handler ends the handler, is reported, and the program goes on.
    using ErrorReport = std::function<void(std::string_view message)>;

    PlayerLink(player::Player& player, MainWindow& mainWindow, ErrorReport reportError);
    PlayerLink(const PlayerLink&) = delete;
    PlayerLink& operator=(const PlayerLink&) = delete;
    ~PlayerLink() override;

    void SetVariable(std::u16string_view name, std::u16string_view value) override;

  private:
    player::Player& player_;
    CommandChannel channel_;
    ErrorReport reportError_;
};

}  // namespace mirtok::session
