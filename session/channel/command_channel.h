#pragma once
// The only road between the movie and the native code: the movie's commands and the
// host's answers to "iswin".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "opponent/types.h"
#include "session/channel/player_control.h"

namespace mirtok::session {

// Reads the next integer of an "iswin" argument text. position counts bytes from 1 and is
// advanced past the number and the one byte that ended it. Numbers beyond 32 bits wrap.
std::int32_t readNextInt(std::string_view text, std::size_t& position);

// The 8-bit text the reader works on: ASCII stays, every other character becomes '?'.
std::string toAnsiText(std::u16string_view text);

// The 13 fields of an "iswin" argument text, read one after the other.
MoveRequest readMoveRequest(std::string_view text);

class CommandChannel {
  public:
    CommandChannel(PlayerControl& calc, MainWindow& mainWindow)
        : calc_(calc), mainWindow_(mainWindow) {}

    // The player's FSCommand event; sender is the player control and is not used.
    void calcFSCommand(const void* sender, std::u16string_view command, std::u16string_view args);

  private:
    PlayerControl& calc_;
    MainWindow& mainWindow_;
};

}  // namespace mirtok::session
