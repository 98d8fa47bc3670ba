/*
 * Checks which input events the filter marks as handled, by passing it built events with a flag
 * and reading the flag back. A table of mouse and key events starts each call with the flag down;
 * a second test starts with it up.
 */
#include <gtest/gtest.h>

#include "host/input_filter.h"

namespace mirtok::host {
namespace {

using Kind = InputEvent::Kind;
using Button = InputEvent::MouseButton;

struct FilterCase {
    const char* what;
    InputEvent event;
    bool dropped;
};

// The click count decides for the right button: a press with 1 is dropped, one with 2 goes
// through.
InputEvent mouse(Kind kind, Button button, int clicks = 1) {
    InputEvent e;
    e.kind = kind;
    e.button = button;
    e.clicks = clicks;
    return e;
}

// Shift and Ctrl leave a Tab press dropped, Alt lets it through.
InputEvent key(Kind kind, int code, bool shift = false, bool ctrl = false, bool alt = false) {
    InputEvent e;
    e.kind = kind;
    e.keyCode = code;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    return e;
}

TEST(InputFilter, DropsRightPressesAndTabPressesOnly) {
    const FilterCase cases[] = {
        {"right press", mouse(Kind::MouseDown, Button::Right), true},
        {"right release", mouse(Kind::MouseUp, Button::Right), false},
        {"right double click", mouse(Kind::MouseDown, Button::Right, 2), false},
        {"left press", mouse(Kind::MouseDown, Button::Left), false},
        {"left release", mouse(Kind::MouseUp, Button::Left), false},
        {"middle press", mouse(Kind::MouseDown, Button::Middle), false},
        {"tab", key(Kind::KeyDown, keyTab), true},
        {"shift tab", key(Kind::KeyDown, keyTab, true), true},
        {"ctrl tab", key(Kind::KeyDown, keyTab, false, true), true},
        {"ctrl shift tab", key(Kind::KeyDown, keyTab, true, true), true},
        {"alt tab", key(Kind::KeyDown, keyTab, false, false, true), false},
        {"tab release", key(Kind::KeyUp, keyTab), false},
        {"enter", key(Kind::KeyDown, 13), false},
        {"escape release", key(Kind::KeyUp, 27), false},
        {"mouse move", mouse(Kind::MouseMove, Button::None), false},
        {"anything else", InputEvent{}, false},
    };
    for (const FilterCase& c : cases) {
        // Needs a fresh flag per case, since the filter never lowers it and one drop would spill
        // into the next row.
        bool handled = false;
        ApplicationEvents1Message(c.event, handled);
        EXPECT_EQ(handled, c.dropped) << c.what;
    }
}

// Enter is a key the filter lets through, so a filter that assigned its verdict instead of only
// raising the flag would fail here.
TEST(InputFilter, NeverClearsAFlagAlreadySet) {
    bool handled = true;
    ApplicationEvents1Message(key(Kind::KeyDown, 13), handled);
    EXPECT_TRUE(handled);
}

}  // namespace
}  // namespace mirtok::host
