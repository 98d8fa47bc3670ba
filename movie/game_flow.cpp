// The game controller: dealing, the human's presses, handing the turn to the computer and
// applying its answer, the end of a game, the scores per level, the level and Exit.

#include <cmath>
#include <numeric>

#include "movie/movie.h"
#include "movie/sounds.h"
#include "movie/stage_layout.h"

namespace mirtok::movie {

void SoundObject::start(player::Player& player) const {
    if (!exportName_.empty()) {
        player.startSound(exportName_);
    }
}

std::string Movie::gamesPage() {
    return std::string(MIRTOK_GAMES_SITE) + "?from_calculator";
}

Movie::Movie(player::Player& player) : player_(player) {
    registerLibrary();
    registerSounds(player_);
    placeStage();
    player_.root().timeline().setFrameScript(2, [this] { startUp(); });
}

void Movie::startUp() {
    s_ = GameState{};
    humansnd_ = compsnd_ = wonsnd_ = lostsnd_ = SoundObject{};
    // The movie is carried whole inside the program: no frame is ever still to arrive.
    humansnd_.attachSound("humanmove");
    compsnd_.attachSound("compmove");
    wonsnd_.attachSound("won");
    lostsnd_.attachSound("lost");
    getSounden();
    getLevel();
    snd_->timeline().gotoAndStop(s_.sounden + 1);
    showCount();
    newGame();
    player_.root().timeline().stop();
}

int Movie::cell(const Value& row, const Value& column) const {
    const double r = row.toNumber();
    const double c = column.toNumber();
    if (!(r >= 0 && r <= 2 && c >= 0 && c <= 2) || r != std::floor(r) || c != std::floor(c)) {
        return 0;
    }
    return s_.tabl[static_cast<unsigned>(r)][static_cast<unsigned>(c)];
}

void Movie::showIndicator() {
    indicator_->setVariable("ind", s_.ind);
}

void Movie::newGame() {
    std::array<int, 9> d;
    std::iota(d.begin(), d.end(), 1);
    player_.root().setVariable("leveltext", s_.level + 1);
    s_.gameended = 0;
    s_.gamestarted = 0;
    s_.compbegins = 0;
    s_.isplayersmove = 1;
    showYouWon(false);
    showYouLost(false);
    showGameOver(false);
    s_.islostsnd = 0;
    // Each swap partner is drawn from the whole list, the position itself included.
    for (std::size_t i = 0; i < d.size(); ++i) {
        const auto j = static_cast<std::size_t>(std::floor(player_.random() * 9));
        std::swap(d[i], d[std::min<std::size_t>(j, 8)]);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int value = d[static_cast<unsigned>(3 * i + j)];
            s_.tabl[static_cast<unsigned>(i)][static_cast<unsigned>(j)] = value;
            key(i, j).setVariable("digit", value);
        }
    }
    s_.ind = 30 + std::min(static_cast<int>(std::floor(player_.random() * 6)), 5);
    showIndicator();
    markRed();
    // A computer turn still pending from the last game is abandoned.
    wait_->timeline().gotoAndStop(1);
    hostreply_->timeline().gotoAndStop(1);
}

void Movie::click(const Value& y, const Value& x) {
    if (!s_.isplayersmove || s_.gameended) {
        return;
    }
    if (s_.gamestarted && !looseEquals(s_.compbegins ? x : y, s_.numline)) {
        return;  // off the line the computer's last press opened
    }
    s_.ind -= cell(y, x);
    showIndicator();
    if (s_.sounden) {
        humansnd_.start(player_);
    }
    if (s_.ind == 0) {
        s_.gameended = 1;
        showYouWon(true);
        return;
    }
    if (s_.ind < 0) {
        s_.gameended = 1;
        showYouLost(true);
        return;
    }
    s_.gamestarted = 1;
    s_.isplayersmove = 0;
    if (s_.compbegins) {
        compMove(1, y, 1);  // the computer answers in the row of this press
    } else {
        compMove(0, x, 1);  // ... or, when the human began, in its column
    }
}

void Movie::compMove(const Value& row_col, const Value& num, const Value& waiting) {
    if (waiting.toBoolean()) {
        wait_->setVariable("row_col", row_col);
        wait_->setVariable("num", num);
        wait_->timeline().play();
        return;
    }
    // Before the command: the host answers while it is being raised.
    player_.root().setVariable("drow", -1);
    std::string args;
    for (const auto& row : s_.tabl) {
        for (int value : row) {
            args += std::to_string(value);
            args += ',';
        }
    }
    // An opening request has no line index: its field stays empty.
    args += std::to_string(s_.ind) + ',' + row_col.toText() + ',' + num.toText() + ',' +
            std::to_string(s_.level);
    player_.fsCommand("iswin", args);
    s_.row_col = row_col;
    hostreply_->timeline().play();
}

void Movie::doCompMove() {
    const Clip& root = player_.root();
    const Value drow = root.variable("drow");
    const Value dcol = root.variable("dcol");
    const Value dres = root.variable("dres");
    s_.ind -= cell(drow, dcol);
    if (s_.ind < 0) {
        // The computer overshot: the indicator keeps showing the value before its press.
        showYouWon(true);
        markRed();
        s_.gameended = 1;
        return;
    }
    // Zero included: the computer reaching zero does not end the game.
    showIndicator();
    const bool forcedWin = looseEquals(dres, 1);
    if (looseEquals(s_.row_col, -1) || looseEquals(s_.row_col, 1)) {
        if (forcedWin) {
            showYouLost(true);
        }
        showHint(drow, dcol);
        markRed(0, dcol);
        s_.numline = dcol;
    } else if (looseEquals(s_.row_col, 0)) {
        if (forcedWin) {
            showYouLost(true);
        }
        showHint(drow, dcol);
        markRed(1, drow);
        s_.numline = drow;
    }
    s_.gamestarted = 1;
    s_.isplayersmove = 1;
}

void Movie::btCompClick() {
    if (s_.gamestarted || s_.gameended) {
        return;
    }
    s_.compbegins = 1;
    s_.isplayersmove = 0;
    compMove(-1);
}

void Movie::btLevelClick() {
    if (s_.gamestarted && !s_.gameended) {
        return;
    }
    s_.level = (s_.level + 1) % levelCount;
    player_.root().setVariable("leveltext", s_.level + 1);
    showCount();
}

void Movie::showCount() {
    const auto level = static_cast<unsigned>(s_.level);
    player_.root().setVariable("humtxt", std::to_string(s_.hum[level]) + ":");
    player_.root().setVariable("comptxt", s_.comp[level]);
}

void Movie::exitApp() {
    player_.fsCommand("exit", "");
    saveLevel();  // the host closes only once this script has run to its end
}

}  // namespace mirtok::movie
