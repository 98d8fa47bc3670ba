/*
 * Installs a handler on the player that passes its commands to channel_, and forwards variable
 * writes back to the player.
 */
#include "session/player_link.h"

#include <exception>

namespace mirtok::session {

PlayerLink::PlayerLink(player::Player& player, MainWindow& mainWindow, ErrorReport reportError)
    : player_(player), channel_(*this, mainWindow), reportError_(std::move(reportError)) {
    player_.setCommandHandler([this](std::u16string_view command, std::u16string_view args) {
        try {
            channel_.calcFSCommand(this, command, args);
        } catch (const std::exception& e) {
            // Calling an empty std::function would itself throw, out of this catch block.
            if (reportError_) {
                reportError_(e.what());
            }
        }
    });
}

// The handler captures this, so it must not stay on the player once the link is gone.
PlayerLink::~PlayerLink() {
    player_.setCommandHandler(nullptr);
}

void PlayerLink::SetVariable(std::u16string_view name, std::u16string_view value) {
    player_.SetVariable(name, value);
}

}  // namespace mirtok::session
