/*
 * Translates raw keys and buttons into the session's terms and keeps the small timing states for
 * multiple clicks and held keys. Nothing here reads a clock: the callers pass the times in, and
 * the repeat moves on only when take() is called.
 */
#include "linux/wayland/wayland_input.h"

#include <algorithm>
#include <cmath>

#include <linux/input-event-codes.h>

namespace mirtok::wayland {

int keyCodeFor(xkb_keysym_t sym) {
    switch (sym) {
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
            return 13;
        case XKB_KEY_Escape:
            return 27;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab:
            return session::keyTab;
        default:
            return 0;
    }
}

session::InputEvent::MouseButton buttonFor(std::uint32_t button) {
    switch (button) {
        case BTN_LEFT:
            return session::InputEvent::MouseButton::Left;
        case BTN_MIDDLE:
            return session::InputEvent::MouseButton::Middle;
        case BTN_RIGHT:
            return session::InputEvent::MouseButton::Right;
        default:
            return session::InputEvent::MouseButton::Other;
    }
}

// Each press is measured against the one before it, not the first of the row: presses at 1000,
// 1400 and 1901 ms count 1, 2, 1. The unsigned subtraction stays right when the compositor's clock
// wraps: from 4294967290 to 10 is 16 ms.
int ClickCounter::press(std::uint32_t button, std::uint32_t timeMs, double x, double y) {
    constexpr std::uint32_t doubleClickMs = 500;
    constexpr double radius = 32;
    const bool onFromLast = count_ > 0 && button == button_ && timeMs - timeMs_ <= doubleClickMs &&
                            std::abs(x - x_) <= radius && std::abs(y - y_) <= radius;
    count_ = onFromLast ? count_ + 1 : 1;
    button_ = button;
    timeMs_ = timeMs;
    x_ = x;
    y_ = y;
    return count_;
}

// A rate of 0 also cancels a repeat under way, which keeps take() from dividing by zero.
void KeyRepeat::setRate(int perSecond, int delayMs) {
    perSecond_ = std::max(0, perSecond);
    delayMs_ = std::max(0, delayMs);
    if (perSecond_ == 0) {
        due_.reset();
    }
}

void KeyRepeat::pressed(std::uint32_t key, bool repeats, double nowMs) {
    key_ = key;
    due_ = repeats && perSecond_ > 0 ? std::optional<double>(nowMs + delayMs_) : std::nullopt;
}

void KeyRepeat::released(std::uint32_t key) {
    if (key == key_) {
        due_.reset();
    }
}

// At 25 a second, a repeat due at 1600 but taken at 1650 sets the next for 1690.
bool KeyRepeat::take(double nowMs) {
    if (!due_ || nowMs < *due_) {
        return false;
    }
    due_ = nowMs + 1000.0 / perSecond_;
    return true;
}

}  // namespace mirtok::wayland
