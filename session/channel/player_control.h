#pragma once
// What the command channel needs of the player and of the main window.

#include <string_view>

namespace mirtok::session {

class PlayerControl {
  public:
    virtual ~PlayerControl() = default;
    // Sets a variable of the movie's root timeline; reports failure by throwing.
    virtual void SetVariable(std::u16string_view name, std::u16string_view value) = 0;
};

class MainWindow {
  public:
    virtual ~MainWindow() = default;
    // Asks the window to close; returns at once, the program ends once the loop runs again.
    virtual void close() = 0;
};

}  // namespace mirtok::session
