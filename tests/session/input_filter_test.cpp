/*
 * Runs single mouse and key events through the message filter and checks the handled flag it
 * leaves behind. A table gives each event with whether it should be dropped, and every row runs
 * twice, with the flag clear and already set.
 */
#include <gtest/gtest.h>

#include "session/input_filter.h"

namespace mirtok::session {
namespace {

using Kind = InputEvent::Kind;
using Button = InputEvent::MouseButton;

// One click is the default, so a double click has to be asked for with 2.
InputEvent mouse(Kind kind, Button button, int clicks = 1) {
    InputEvent e;
    e.kind = kind;
    e.button = button;
    e.clicks = clicks;
    return e;
}

InputEvent key(Kind kind, int code, bool alt = false) {
    InputEvent e;
    e.kind = kind;
    e.keyCode = code;
    e.alt = alt;
    return e;
}

// The filter only ever sets the flag: an event dropped before it stays dropped.
TEST(InputFilter, DropsRightPressesAndTabPressesOnly) {
    const struct {
        const char* what;
        InputEvent event;
        // What the filter decides by itself, before the flag's earlier value is taken into
        // account.
        bool dropped;
    } cases[] = {
        {"right press", mouse(Kind::MouseDown, Button::Right), true},
        {"right release", mouse(Kind::MouseUp, Button::Right), false},
        {"right double click", mouse(Kind::MouseDown, Button::Right, 2), false},
        {"left press", mouse(Kind::MouseDown, Button::Left), false},
        {"left release", mouse(Kind::MouseUp, Button::Left), false},
        {"middle press", mouse(Kind::MouseDown, Button::Middle), false},
        {"tab", key(Kind::KeyDown, keyTab), true},
        {"alt tab", key(Kind::KeyDown, keyTab, true), false},
        {"tab release", key(Kind::KeyUp, keyTab), false},
        {"enter", key(Kind::KeyDown, 13), false},
        {"escape release", key(Kind::KeyUp, 27), false},
        {"a key without a code", key(Kind::KeyDown, 0), false},
    };
    for (const auto& c : cases) {
        for (const bool before : {false, true}) {
            bool handled = before;
            ApplicationEvents1Message(c.event, handled);
            // The flag is passed in and changed in place. A left press that arrives with it set
            // must leave it set, although the filter itself would let that press through.
            EXPECT_EQ(handled, before || c.dropped) << c.what << ", flag set before: " << before;
        }
    }
}

}  // namespace
}  // namespace mirtok::session
