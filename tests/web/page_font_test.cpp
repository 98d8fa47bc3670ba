// The page carries its typeface cut down to the characters its stage draws. Every text the
// game shows must still find its glyphs there: the texts of the stage and its overlays on all
// of their frames, and what the fields show over whole games, won and lost, at every level.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "movie/art/icon.h"
#include "movie/stage_layout.h"
#include "player/local_store.h"
#include "render/font.h"
#include "text/utf.h"
#include "tools/headless_game.h"

namespace mirtok {
namespace {

namespace layout = movie::layout;

void addCharacters(std::string_view utf8, std::set<char32_t>& into) {
    const std::u16string units = text::toUtf16(utf8);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < units.size()) {
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        }
        into.insert(c);
    }
}

// What a clip and its children show now: static texts on every frame (a frame yet to come
// shows its text too), and the fields' present values.
void addShown(const player::Clip& clip, std::set<char32_t>& into) {
    for (const auto& [depth, item] : clip.content()) {
        if (const auto* text = std::get_if<player::StaticText>(&item.content)) {
            addCharacters(text->text, into);
        } else if (const auto* field = std::get_if<player::TextField>(&item.content)) {
            addCharacters(clip.variable(field->variable).toText(), into);
        }
    }
    for (const auto& [depth, child] : clip.children()) {
        addShown(*child, into);
    }
}

TEST(PageFont, HoldsEveryCharacterTheStageShows) {
    const std::unique_ptr<render::Font> font = render::Font::fromFile(MIRTOK_PAGE_FONT);
    std::set<char32_t> shown;
    std::set<int> overlays;  // the layers seen in use, to know that the games reached them
    player::MemoryStore store;
    for (std::uint32_t seed = 1; seed <= 18; ++seed) {
        session::HeadlessGame game(seed, store);
        const auto look = [&] {
            addShown(game.root(), shown);
            for (const int layer : {layout::resultLayer, layout::gameOverLayer, layout::hintLayer,
                                    layout::helpLayer}) {
                if (game.player().layer(layer)) {
                    overlays.insert(layer);
                }
            }
        };
        for (std::uint32_t level = 0; level < seed % 9; ++level) {
            game.clickButton(layout::levelButton);
        }
        game.clickButton(layout::helpButton);
        game.step();
        look();
        game.clickAt({(layout::helpOkHitArea.left + layout::helpOkHitArea.right) / 2,
                      (layout::helpOkHitArea.top + layout::helpOkHitArea.bottom) / 2});
        game.clickSoundToggle();
        // Presses in a fixed walk over the keys; those the rules refuse do nothing.
        for (int press = 0; press < 200 && !game.state().gameended; ++press) {
            if (!game.waitForHumanTurn()) {
                break;
            }
            const int key = static_cast<int>((seed * 7 + static_cast<unsigned>(press) * 5) % 9);
            game.clickKey(key / 3, key % 3);
            game.step(3);
            look();
        }
        game.step(40);
        look();
    }
    addShown(*movie::art::mainIcon(32), shown);  // the page's tab shows it
    EXPECT_TRUE(overlays.contains(layout::resultLayer)) << "no game ended";
    EXPECT_TRUE(overlays.contains(layout::helpLayer)) << "the help never showed";
    for (const char32_t c : shown) {
        EXPECT_NE(font->glyphIndex(c), 0u) << "U+" << std::hex << static_cast<unsigned>(c)
                                           << " is missing from " << MIRTOK_PAGE_FONT;
    }
    // Whatever number a field comes to show: digits, the sign of an overshot indicator, and
    // the score's colon.
    for (const char32_t c : std::u32string_view(U"0123456789-:")) {
        EXPECT_NE(font->glyphIndex(c), 0u) << static_cast<char>(c);
    }
}

}  // namespace
}  // namespace mirtok
