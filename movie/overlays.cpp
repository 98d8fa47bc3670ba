// Feedback on the stage: the result banners, the ring over the computer's key, the pink keys
// of the line the human must use next, and the help panel.

#include <stdexcept>
#include <string>

#include "movie/movie.h"
#include "movie/stage_layout.h"

namespace mirtok::movie {

// A name with no clip on the root is passed over, so a caller can clear a banner that was never
// raised.
void Movie::removeOverlay(std::string_view instanceName) {
    if (Clip* clip = player_.root().child(instanceName)) {
        clip->removeMovieClip();
    }
}

// The export name doubles as the instance name, which is how removeOverlay and the child lookup in
// showYouLost find the clip again. An unregistered name throws instead of handing back a null
// clip.
Clip& Movie::attachOverlay(std::string_view exportName, int layer, player::Point at) {
    Clip* clip = player_.attachMovie(exportName, exportName, layer);
    if (!clip) {
        throw std::logic_error("the movie's library has no clip exported as \"" +
                               std::string(exportName) + "\"");
    }
    clip->setPosition(at);
    return *clip;
}

void Movie::showYouWon(bool arg) {
    if (!arg) {
        removeOverlay("youwon");
        return;
    }
    attachOverlay("youwon", layout::resultLayer, layout::resultBannerOrigin);
    showGameOver(true);
    if (s_.sounden) {
        wonsnd_.start(player_);
    }
    ++s_.hum[static_cast<unsigned>(s_.level)];
    showCount();
}

void Movie::showYouLost(bool arg) {
    if (!arg) {
        removeOverlay("youlost");
        return;
    }
    // The banner already up is what makes a second call count nothing and stay silent.
    const bool shown = player_.root().child("youlost") != nullptr;
    // The flag must be raised here for the next showHint to leave out the computer's key sound, so
    // that the two do not overlap.
    if (s_.sounden && !shown) {
        s_.islostsnd = 1;
        lostsnd_.start(player_);
    }
    if (!shown) {
        ++s_.comp[static_cast<unsigned>(s_.level)];
        showCount();
        attachOverlay("youlost", layout::resultLayer, layout::resultBannerOrigin);
    }
    // Tested outside the block above: if the banner went up while the indicator was still at 0 or
    // more, a later call with a negative one adds the game-over text without counting the loss
    // twice.
    if (s_.ind < 0) {
        showGameOver(true);
    }
}

void Movie::showGameOver(bool arg) {
    if (!arg) {
        removeOverlay("gameover");
        return;
    }
    attachOverlay("gameover", layout::gameOverLayer, layout::gameOverOrigin);
}

// Keys stand 70 apart, so row i = 2 and column j = 1 put the ring 70 right of and 140 below the
// centre of the top left key.
void Movie::showHint(const Value& i, const Value& j) {
    attachOverlay(
        "hint", layout::hintLayer,
        {layout::keyCentreX[0] + 70 * j.toNumber(), layout::keyCentreY[0] + 70 * i.toNumber()});
    // A loss sound just started keeps the computer's key silent, once.
    if (s_.sounden && s_.islostsnd != 1) {
        compsnd_.start(player_);
    }
    // Cleared even when the sound is off, so one loss silences at most one hint.
    s_.islostsnd = 0;
}

// Every pink digit is blanked before the matching ones are filled, so marks of the previous move
// cannot linger. A row_col of 1 compares num with the row, 0 with the column: 0 and 2 light bt02,
// bt12 and bt22.
void Movie::markRed(const Value& row_col, const Value& num) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Clip& k = key(i, j);
            k.setVariable("digit1", "");
            if ((looseEquals(row_col, 1) && looseEquals(num, i)) ||
                (looseEquals(row_col, 0) && looseEquals(num, j))) {
                k.setVariable("digit1",
                              s_.tabl[static_cast<unsigned>(i)][static_cast<unsigned>(j)]);
            }
        }
    }
}

void Movie::toggleHelp() {
    if (looseEquals(helpShown_, 1)) {
        removeOverlay("help");
        toggleButtons(true);
        helpShown_ = 0;
    } else {
        attachOverlay("help", layout::helpLayer, layout::helpOrigin);
        toggleButtons(false);
        helpShown_ = 1;
    }
}

void Movie::toggleButtons(bool arg) {
    buttons_->setVisible(arg);
    snd_->setVisible(arg);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            key(i, j).setVisible(arg);
        }
    }
}

}  // namespace mirtok::movie
