// How many pictures the computer's answer to each press shows, frame by frame on the game's
// own clock: what bench/web_figures.sh expects a page to show of each answer.
//
//   answer-pictures SEED ROW,COLUMN...   prints one count a line, a press each

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "player/local_store.h"
#include "session/drawn_state.h"
#include "tools/headless_game.h"

int main(int argc, char** argv) {
    using namespace mirtok;
    if (argc < 3) {
        std::cerr << "usage: answer-pictures SEED ROW,COLUMN...\n";
        return 2;
    }
    player::MemoryStore store;
    session::HeadlessGame game(static_cast<std::uint32_t>(std::stoul(argv[1])), store);
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        game.clickKey(key.at(0) - '0', key.at(2) - '0');
        // From the release's own picture until nothing animates any more.
        std::uint64_t shown = session::drawnState(game.root());
        int pictures = 0;
        for (int frame = 0; frame < 1000 && game.session().nextFrameDueMs(); ++frame) {
            game.step();
            const std::uint64_t now = session::drawnState(game.root());
            if (std::getenv("ANSWER_FRAMES") && now != shown) {
                std::cerr << frame + 1 << " ";
            }
            pictures += now != shown;
            shown = now;
        }
        std::cout << pictures << "\n";
    }
    return 0;
}
