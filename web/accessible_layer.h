#pragma once
// What the page's accessible layer tells a screen reader: the stage as it shows now (the
// indicator, the keys and whether each may be pressed, the buttons, the level, the score, the
// banners, the help), and what just happened, in a sentence or two. Read from the session
// after a change; the layer draws nothing, and pressing one of its controls is a click on
// the stage at the control's place.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "session/game_session.h"

namespace mirtok::web {

// A place on the stage, in stage pixels.
struct StageArea {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const StageArea&) const = default;
};

// One thing the layer holds, named so that the page keeps one element for it.
struct LayerItem {
    enum class Kind { Text, Button };
    std::string id;
    Kind kind = Kind::Text;
    std::string text;
    StageArea area;
    bool enabled = true;          // for a button: pressing it now does something
    std::optional<bool> pressed;  // for a toggle: whether it is on
    bool operator==(const LayerItem&) const = default;
};

struct LayerState {
    // What the stage shows, in reading order; every id keeps its place in that order.
    std::vector<LayerItem> items;
    // What the game knows, for telling what happened.
    int ind = 0;
    bool playersMove = false;
    bool started = false;
    bool ended = false;
    bool compBegins = false;
    std::array<int, 9> keyValues{};
    std::string turn;  // whose turn, and which keys the player may press
    std::string level;
    std::string soundLabel;
    std::vector<std::string> banners;
    bool operator==(const LayerState&) const = default;
};

LayerState readLayer(const session::GameSession& session);

// What happened between two readings, as the player would be told it, one text a line; the
// game's own texts stand as they are. Empty when nothing worth saying happened.
std::vector<std::string> whatHappened(const LayerState& before, const LayerState& after);

// The deal as a player is told it when a game starts: "New game. 34 left. Your turn: any key."
std::string dealText(const LayerState& state);

// The state and the news as the page's script reads them (JSON).
std::string layerJson(const LayerState& state, const std::vector<std::string>& news);

}  // namespace mirtok::web
