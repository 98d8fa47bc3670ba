#pragma once
// The game screen: the stage, the game flow, the computer's pacing, the stored settings and
// the overlays, written on our movie runtime. The root's functions and variables carry the
// names the movie's scripts give them (newGame, markRed, tabl, ...), so that the road of a
// move can be followed by name from the movie through the channel to the search.

#include <array>
#include <string>

#include "opponent/types.h"
#include "player/player.h"
#include "player/value.h"

namespace mirtok::movie {

using player::Clip;
using player::Value;

// A sound of the movie's library, bound by export name at start-up.
class SoundObject {
  public:
    void attachSound(std::string exportName) { exportName_ = std::move(exportName); }
    void start(player::Player& player) const;

  private:
    std::string exportName_;  // empty until bound: start() then plays nothing
};

// The root's game variables that no text field shows and the host never sets.
struct GameState {
    std::array<std::array<int, 3>, 3> tabl{};
    int ind = 0;
    Value numline;
    Value row_col;
    int level = 0;
    int compbegins = 0;
    int gamestarted = 0;
    int gameended = 0;
    int isplayersmove = 0;
    int islostsnd = 0;
    int sounden = 0;
    std::array<int, levelCount> hum{};  // games won at each level
    std::array<int, levelCount> comp{};
};

class Movie {
  public:
    static constexpr int rootFrames = 2;
    static constexpr const char* storeName = "mirtok";
    // The maker's games page: the site's root page and the query string the site expects.
    static std::string gamesPage();

    // Places the stage on the root's first frame; the second frame's script starts the game.
    explicit Movie(player::Player& player);
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    const GameState& state() const { return s_; }
    player::Player& player() { return player_; }

    // Game flow.
    void newGame();
    void click(const Value& y, const Value& x);
    void compMove(const Value& row_col, const Value& num = {}, const Value& waiting = {});
    void doCompMove();
    void btCompClick();
    void btLevelClick();
    void showCount();
    void showYouWon(bool arg);
    void showYouLost(bool arg);
    void showGameOver(bool arg);
    void exitApp();

    // Overlays and highlights.
    void toggleHelp();
    void toggleButtons(bool arg);
    void showHint(const Value& i, const Value& j);
    void markRed(const Value& row_col = {}, const Value& num = {});
    void toggleSound();

    // Stored settings.
    void getSounden();
    void getLevel();
    void saveSounden();
    void saveLevel();

  private:
    void placeStage();
    void registerLibrary();
    void startUp();
    void scriptPacingClips();
    void removeOverlay(std::string_view instanceName);
    Clip& attachOverlay(std::string_view exportName, int layer, player::Point at);
    void showIndicator();
    // tabl[row][column] as the scripts read it: a cell that does not exist reads as 0.
    int cell(const Value& row, const Value& column) const;
    Clip& key(int row, int column) {
        return *keys_[static_cast<unsigned>(row)][static_cast<unsigned>(column)];
    }

    player::Player& player_;
    GameState s_;
    Value helpShown_;  // toggleHelp.ishelp: undefined until the help is first opened

    std::array<std::array<Clip*, 3>, 3> keys_{};
    Clip* indicator_ = nullptr;
    Clip* buttons_ = nullptr;
    Clip* snd_ = nullptr;
    Clip* wait_ = nullptr;
    Clip* hostreply_ = nullptr;

    SoundObject humansnd_, compsnd_, wonsnd_, lostsnd_;
};

}  // namespace mirtok::movie
