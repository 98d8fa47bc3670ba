#pragma once
// The seat's presses in the terms of the input filter and the player: evdev buttons, xkb
// keysyms, and double clicks counted as SDL counts them on the other desktops.

#include <cstdint>
#include <optional>

#include <xkbcommon/xkbcommon.h>

#include "session/input_filter.h"

namespace mirtok::wayland {

// The player's code for a key: 13 Enter, 27 Escape, 9 Tab (Shift's left tab too), the only
// keys that the movie or the filter tell apart; 0 for every other key.
int keyCodeFor(xkb_keysym_t sym);

// The player's button for an evdev button code (BTN_LEFT ...).
session::InputEvent::MouseButton buttonFor(std::uint32_t button);

// How many presses in a row a press makes: a press of the same button within 500 ms and
// 32 points of the last one counts on from it, any other starts again at 1.
class ClickCounter {
  public:
    int press(std::uint32_t button, std::uint32_t timeMs, double x, double y);

  private:
    std::uint32_t button_ = 0;
    std::uint32_t timeMs_ = 0;
    double x_ = 0;
    double y_ = 0;
    int count_ = 0;
};

// A held key's repeated press, at the compositor's rate and delay (as X11 and Windows repeat
// it for the game on the other desktops). Times in ms on any one clock.
class KeyRepeat {
  public:
    // `perSecond` 0: no key repeats.
    void setRate(int perSecond, int delayMs);
    // A press of `key`; `repeats` where the keymap has it repeat. Ends any other's repeat.
    void pressed(std::uint32_t key, bool repeats, double nowMs);
    void released(std::uint32_t key);
    void stop() { due_.reset(); }
    // When the next repeat falls due; nothing while no key repeats.
    std::optional<double> dueMs() const { return due_; }
    // Whether a repeat is due at `nowMs`; if so the next is reckoned from now, so that a late
    // look gives one repeat, not a burst.
    bool take(double nowMs);

  private:
    int perSecond_ = 25;
    int delayMs_ = 600;
    std::uint32_t key_ = 0;
    std::optional<double> due_;
};

}  // namespace mirtok::wayland
