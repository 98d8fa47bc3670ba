// mirtok-stage-text: every character the stage can draw, as UTF-8, for cutting the page's
// typeface down to them. Usage: mirtok-stage-text OUTFILE
//
// The texts are read from the movie itself: every static text of the stage's clips and of
// every clip of its library, on all of their frames, what the text fields can show, and the
// icon the page draws for its tab.

#include <exception>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "movie/art/icon.h"
#include "player/local_store.h"
#include "text/utf.h"
#include "tools/headless_game.h"

namespace {

using namespace mirtok;

// The fields show whole numbers, negative ones too, and the score's colon.
constexpr char fieldCharacters[] = "0123456789-:";

// Each character once, whole: a pair of surrogates stays one.
void addCharacters(std::string_view utf8, std::set<std::u16string>& into) {
    const std::u16string units = text::toUtf16(utf8);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool pair = units[i] >= 0xd800 && units[i] < 0xdc00 && i + 1 < units.size();
        into.insert(units.substr(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
    }
}

void collect(const player::Clip& clip, std::set<std::u16string>& into) {
    for (const auto& [depth, item] : clip.content()) {
        if (const auto* text = std::get_if<player::StaticText>(&item.content)) {
            addCharacters(text->text, into);
        }
    }
    for (const auto& [depth, child] : clip.children()) {
        collect(*child, into);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mirtok-stage-text OUTFILE\n";
        return 2;
    }
    try {
        player::MemoryStore store;
        session::HeadlessGame game(1, store);
        std::set<std::u16string> characters;
        addCharacters(fieldCharacters, characters);
        collect(game.root(), characters);
        int layer = 1000;
        for (const std::string& name : game.player().clipExportNames()) {
            if (const player::Clip* clip = game.player().attachMovie(name, name, ++layer)) {
                collect(*clip, characters);
            }
        }
        collect(*movie::art::mainIcon(32), characters);
        std::u16string all;
        for (const std::u16string& c : characters) {
            all += c;
        }
        std::ofstream out(argv[1], std::ios::binary);
        out << text::toUtf8(all) << '\n';
        if (!out.flush()) {
            std::cerr << "mirtok-stage-text: cannot write " << argv[1] << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "mirtok-stage-text: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
