// When the session has a front end draw its canvas whole, and when only where it changed.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "player/local_store.h"
#include "tools/headless_game.h"

namespace mirtok::session {
namespace {

// The callback's second argument says whether the whole canvas is to be drawn. It is true for the
// first picture, a forced one, and those after a forgotten or failed one.
TEST(WholePicture, OnlyWhereNoPictureStandsIsTheCanvasDrawnWhole) {
    player::MemoryStore store;
    HeadlessGame game{7, store};
    std::vector<bool> drawn;
    const auto draw = [&](bool force = false) {
        game.session().drawIfChanged(
            [&](const player::Clip&, bool whole) { drawn.push_back(whole); }, force);
    };
    draw();
    game.clickKey(0, 0);
    draw();
    draw(true);
    game.clickSoundToggle();
    draw();
    game.session().forgetPicture();
    draw();
    game.clickSoundToggle();
    // The toggle before this gives the session something to draw. The callback throws without
    // noting anything, so eight draws leave seven entries.
    game.session().drawIfChanged(
        [](const player::Clip&, bool) { throw std::runtime_error("the surface is gone"); });
    draw();
    game.clickSoundToggle();
    draw();
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, false, true, true, false}))
        << "the first, a change, a forced one, a change, a forgotten one, after a failure, a "
           "change";
}

}  // namespace
}  // namespace mirtok::session
