// The two off-stage clips that pace the computer's turn: `wait` holds the request back for a
// second after the human's press, `hostreply` looks once a frame for the host's answer.

#include "movie/movie.h"

namespace mirtok::movie {

namespace {
constexpr double pauseMs = 1000;
}

void Movie::scriptPacingClips() {
    player::Timeline& wait = wait_->timeline();
    wait.setFrameScript(1, [&wait] { wait.stop(); });
    wait.setFrameScript(2, [this] { wait_->setVariable("t", player_.getTimer()); });
    // Measured on the millisecond clock, so the pause is a second at any frame rate.
    wait.setFrameScript(4, [this, &wait] {
        if (player_.getTimer() - wait_->variable("t").toNumber() < pauseMs) {
            wait.gotoAndPlay(3);
        }
    });
    wait.setFrameScript(5,
                        [this] { compMove(wait_->variable("row_col"), wait_->variable("num")); });

    player::Timeline& poll = hostreply_->timeline();
    poll.setFrameScript(1, [&poll] { poll.stop(); });
    poll.setFrameScript(3, [this, &poll] {
        if (looseEquals(player_.root().variable("drow"), -1)) {
            poll.gotoAndPlay(2);
        }
    });
    poll.setFrameScript(4, [this] { doCompMove(); });
}

}  // namespace mirtok::movie
