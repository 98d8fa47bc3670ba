/*
 * Turns a game session into named texts and buttons with their places on the stage, puts into
 * words what changed between two such readings, and writes both as JSON. readLayer fills the plain
 * facts first (flags, key values, turn, level, banners), then adds items for either the help sheet
 * or the stage. whatHappened compares those facts and not the items, so they are filled even while
 * the help is up. Nothing here keeps state between calls: the caller holds the earlier reading.
 */
#include "web/accessible_layer.h"

#include <algorithm>
#include <string_view>
#include <variant>

#include "movie/stage_layout.h"

namespace mirtok::web {

namespace {

namespace layout = movie::layout;
using player::Clip;
using player::Rect;

StageArea areaOf(Rect r) {
    return {r.left, r.top, r.width(), r.height()};
}

StageArea around(player::Point centre, double width, double height) {
    return {centre.x - width / 2, centre.y - height / 2, width, height};
}

// Null when the child is absent and also when it is hidden, so one test in addStage covers both
// and a hidden clip gets no item.
const Clip* shownChild(const Clip& parent, std::string_view name) {
    const Clip* clip = parent.child(name);
    return clip && clip->shown() ? clip : nullptr;
}

// Runs of spaces read as one: the help's justified lines and its heading are set with more.
std::string tidy(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // A space is kept only after a character that is not one, so leading spaces vanish and a
        // run shrinks to one: "  a   b " becomes "a b " here, and the loop below takes off the
        // last space.
        if (c != ' ' || (!out.empty() && out.back() != ' ')) {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// The static texts a clip shows on its current frame, bottom to top.
std::vector<std::string> shownTexts(const Clip& clip) {
    std::vector<std::string> texts;
    const int frame = clip.timeline().currentFrame();
    for (const auto& [depth, item] : clip.content()) {
        const auto* text = std::get_if<player::StaticText>(&item.content);
        if (text && item.frames.contains(frame)) {
            texts.push_back(tidy(text->text));
        }
    }
    return texts;
}

std::string joined(const std::vector<std::string>& texts, std::size_t from = 0,
                   std::size_t count = std::string::npos) {
    std::string out;
    // The bound is written i - from < count because from + count would wrap: with from 1 and the
    // default npos the sum is 0, and nothing would be joined.
    for (std::size_t i = from; i < texts.size() && i - from < count; ++i) {
        out += (out.empty() ? "" : " ") + texts[i];
    }
    return out;
}

// The click guard of the game's flow: whether the key in `row`, `column` would be taken now.
bool keyAllowed(const movie::GameState& s, int row, int column) {
    if (!s.isplayersmove || s.gameended) {
        return false;
    }
    // numline picks a column when the computer began and a row when the player did: with numline 2
    // and compbegins 0, the keys of row 2 (indexes 6 to 8) pass. Until the game has started the
    // line is ignored.
    const int line = s.numline.toInt();
    return !s.gamestarted || (s.compbegins ? column == line : row == line);
}

std::string orList(const std::vector<int>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            // Only the last separator is a word: 2, 5, 7 reads "2, 5 or 7", and a single value
            // stands alone.
            out += i + 1 == values.size() ? " or " : ", ";
        }
        out += std::to_string(values[i]);
    }
    return out;
}

// Whose turn, and on the player's which keys; nothing once the game is over.
std::string turnText(const LayerState& state, const movie::GameState& s) {
    if (state.ended) {
        return "";
    }
    if (!state.playersMove) {
        return "The computer's turn.";
    }
    if (!state.started) {
        return "Your turn: any key.";
    }
    std::vector<int> values;
    // The index runs row by row, so 5 is row 1, column 2; readLayer fills keyValues in the same
    // order, and the two must agree.
    for (int i = 0; i < 9; ++i) {
        if (keyAllowed(s, i / 3, i % 3)) {
            values.push_back(state.keyValues[static_cast<unsigned>(i)]);
        }
    }
    return "Your turn: " + orList(values) + ".";
}

// Zero still counts as left, "0 left.", while -3 reads "3 below zero." with no minus sign.
std::string leftText(int ind) {
    return ind >= 0 ? std::to_string(ind) + " left." : std::to_string(-ind) + " below zero.";
}

// A deal still open to the player: once the game starts or compBegins is set it no longer counts.
// whatHappened recognises a new game by this.
bool dealt(const LayerState& s) {
    return !s.started && !s.ended && s.playersMove && !s.compBegins;
}

// An empty text adds no item, so callers need no test of their own; this is how the turn item goes
// away once the game is over.
void addText(LayerState& state, std::string id, std::string text, StageArea area) {
    if (!text.empty()) {
        state.items.push_back(
            {std::move(id), LayerItem::Kind::Text, std::move(text), area, true, std::nullopt});
    }
}

void addButton(LayerState& state, std::string id, std::string label, StageArea area, bool enabled,
               std::optional<bool> pressed = std::nullopt) {
    state.items.push_back(
        {std::move(id), LayerItem::Kind::Button, std::move(label), area, enabled, pressed});
}

// The order of the calls below is the reading order of the items, so moving a block changes the
// order the page receives.
void addStage(LayerState& state, const Clip& root, const movie::GameState& s) {
    if (const Clip* indicator = shownChild(root, "indicator")) {
        addText(state, "indicator", "Indicator: " + indicator->variable("ind").toText(),
                {32, 18, 190, 70});
        addText(state, "turn", state.turn, {32, 18, 190, 70});
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The names run from "bt00" to "bt22", row before column, and serve both to find the
            // clip and as the item's id.
            const std::string name = "bt" + std::to_string(r) + std::to_string(c);
            if (const Clip* key = shownChild(root, name)) {
                addButton(state, name, key->variable("digit").toText(),
                          around(layout::keyCentre(r, c), layout::keySize, layout::keySize),
                          keyAllowed(s, r, c));
            }
        }
    }
    if (shownChild(root, "buttons")) {
        // Both arrays run parallel to layout::panelButtons, which alone bounds the loop: a button
        // added or moved there needs the same change in ids and enabled.
        static constexpr const char* ids[] = {"new-game", "comp-begins", "level-button",
                                              "help",     "more-games",  "exit"};
        // Before the game starts the second and third buttons are both on, during play both are
        // off, and after the end only the level button is on.
        const bool enabled[] = {
            true, !s.gamestarted && !s.gameended, !s.gamestarted || s.gameended, true, true, true};
        for (std::size_t i = 0; i < layout::panelButtons.size(); ++i) {
            const auto& b = layout::panelButtons[i];
            addButton(state, ids[i], std::string(b.label),
                      around(b.faceCentre, layout::panelButtonWidth, layout::panelButtonHeight),
                      enabled[i]);
        }
    }
    addText(state, "level", "Level: " + state.level, {407, 116.15, 30, 37.45});
    const std::string banner[] = {"banner-result", "banner-over"};
    for (std::size_t i = 0; i < state.banners.size() && i < 2; ++i) {
        addText(state, banner[i], state.banners[i],
                i == 0 ? StageArea{25, 330, 150, 35} : StageArea{276, 335, 90, 22});
    }
    // A colon at the end is dropped, as the words already part the two numbers: "3:" and "2" give
    // "Score: Hum. 3, Comp. 2".
    std::string hum = root.variable("humtxt").toText();
    if (!hum.empty() && hum.back() == ':') {
        hum.pop_back();
    }
    addText(state, "score", "Score: Hum. " + hum + ", Comp. " + root.variable("comptxt").toText(),
            {366, 305, 87, 42});
    if (shownChild(root, "snd")) {
        addButton(state, "sound", state.soundLabel, areaOf(layout::soundToggleHitArea), true,
                  s.sounden != 0);
    }
}

void addHelp(LayerState& state, const Clip& help) {
    // The heading, the rules' lines, then the OK button's label.
    const std::vector<std::string> texts = shownTexts(help);
    // Heading, rules and button need a text each; the check also keeps size() - 2 below from
    // wrapping. With 7 texts the rules take 5, indexes 1 to 5.
    if (texts.size() < 3) {
        return;
    }
    addText(state, "help-heading", texts.front(), {0, 0, layout::stageWidth, 35});
    addText(state, "help-rules", joined(texts, 1, texts.size() - 2),
            {0, 35, layout::stageWidth, 285});
    addButton(state, "help-ok", texts.back(), areaOf(layout::helpOkHitArea), true);
}

}  // namespace

LayerState readLayer(const session::GameSession& session) {
    const movie::GameState& s = session.movie().state();
    const player::Player& player = session.player();
    const Clip& root = player.root();

    LayerState state;
    state.ind = s.ind;
    state.playersMove = s.isplayersmove != 0;
    state.started = s.gamestarted != 0;
    state.ended = s.gameended != 0;
    state.compBegins = s.compbegins != 0;
    for (std::size_t i = 0; i < state.keyValues.size(); ++i) {
        state.keyValues[i] = s.tabl[i / 3][i % 3];
    }
    // turnText reads the flags and key values from state, so it has to come after they are filled,
    // and before addStage, which shows its result.
    state.turn = turnText(state, s);
    state.level = root.variable("leveltext").toText();
    // Asks only whether the clip exists, not whether it is shown, so hiding it does not by itself
    // clear the label and make news.
    if (const Clip* snd = root.child("snd")) {
        state.soundLabel = joined(shownTexts(*snd));
    }
    // With both banners up the result is pushed first, and addStage gives ids and areas by that
    // position.
    for (const int layer : {layout::resultLayer, layout::gameOverLayer}) {
        if (const Clip* banner = player.layer(layer); banner && banner->shown()) {
            state.banners.push_back(joined(shownTexts(*banner)));
        }
    }

    // The help's opaque sheet covers the whole stage: while it is up, it is all there is.
    const Clip* help = player.layer(layout::helpLayer);
    if (help && help->shown()) {
        addHelp(state, *help);
    } else {
        addStage(state, root, s);
    }
    return state;
}

std::string dealText(const LayerState& state) {
    return "New game. " + leftText(state.ind) + (state.turn.empty() ? "" : " " + state.turn);
}

std::vector<std::string> whatHappened(const LayerState& before, const LayerState& after) {
    std::vector<std::string> news;
    // Goes after the count only when the move is the player's again. From 34 to 27 on the player's
    // move the news is "You pressed 7. 27 left.", with no word of the computer's turn.
    const std::string turnNow = after.turn.empty() ? "" : " " + after.turn;
    // The second half catches a new game asked for before the first key of the last one: both
    // readings are deals, and only the keys or the indicator tell them apart.
    const bool newDeal = dealt(after) && (!dealt(before) || before.keyValues != after.keyValues ||
                                          before.ind != after.ind);
    if (newDeal) {
        news.push_back(dealText(after));
    } else if (after.ind != before.ind) {
        // The key's value is what the press took off; whose it was, the turn before it says.
        news.push_back(std::string(before.playersMove ? "You pressed " : "The computer pressed ") +
                       std::to_string(before.ind - after.ind) + ". " + leftText(after.ind) +
                       (after.playersMove ? turnNow : ""));
    }
    for (const std::string& banner : after.banners) {
        // Compared by text, so a banner that stays up is told once.
        if (std::find(before.banners.begin(), before.banners.end(), banner) ==
            before.banners.end()) {
            news.push_back(banner);
        }
    }
    // A level that changes together with a new deal is not told; the deal's own sentence is
    // enough.
    if (!newDeal && after.level != before.level) {
        news.push_back("Level: " + after.level);
    }
    if (after.soundLabel != before.soundLabel) {
        news.push_back(after.soundLabel);
    }
    return news;
}

namespace {

// Bytes of UTF-8 from 0x80 up pass unchanged; without the cast to unsigned char they would count
// as below 0x20 wherever char is signed, and turn into spaces.
void appendJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';  // no text of the stage holds one
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

// Both arrays are written even when empty. "pressed" appears only where the item has a value for
// it, so a plain button differs from a toggle that is off.
std::string layerJson(const LayerState& state, const std::vector<std::string>& news) {
    std::string out = "{\"items\":[";
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        const LayerItem& item = state.items[i];
        out += i ? ",{\"id\":" : "{\"id\":";
        appendJsonText(out, item.id);
        out += item.kind == LayerItem::Kind::Button ? ",\"button\":true" : ",\"button\":false";
        out += ",\"text\":";
        appendJsonText(out, item.text);
        out += ",\"x\":" + player::numberText(item.area.x);
        out += ",\"y\":" + player::numberText(item.area.y);
        out += ",\"w\":" + player::numberText(item.area.width);
        out += ",\"h\":" + player::numberText(item.area.height);
        if (item.pressed) {
            out += *item.pressed ? ",\"pressed\":true" : ",\"pressed\":false";
        }
        out += item.enabled ? ",\"on\":true}" : ",\"on\":false}";
    }
    out += "],\"news\":[";
    for (std::size_t i = 0; i < news.size(); ++i) {
        if (i) {
            out += ',';
        }
        appendJsonText(out, news[i]);
    }
    out += "]}";
    return out;
}

}  // namespace mirtok::web
