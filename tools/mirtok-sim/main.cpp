// mirtok-sim: whole games on the headless game, a simulated human clicking at random among
// the keys it may press, to soak the flow and to measure how the levels differ in strength.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mirtok_version.h"
#include "player/local_store.h"
#include "tools/headless_game.h"

namespace {

using namespace mirtok;
using movie::layout::PanelButtonIndex;

constexpr std::string_view usage =
    "usage: mirtok-sim [--games N] [--seed S]\n"
    "       mirtok-sim --help | --version\n"
    "\n"
    "Plays N games (default 200) at each level 1 to 9 against a human who presses a random\n"
    "allowed key and lets the computer begin in half of the games, and prints per level how\n"
    "many games each side won and in how many the computer announced the human's loss early.\n";

// playGame adds one game and one win for either side, or throws, so in a finished run games is the
// sum of the two wins; lossAnnounced is counted apart from who won in the end.
struct LevelTally {
    int games = 0;
    int humanWins = 0;
    int computerWins = 0;
    int lossAnnounced = 0;
};

// Stops the whole run: nothing in Simulator catches it, so main prints it and returns 1.
struct Failure {
    std::string what;
};

class Simulator {
  public:
    // The xor makes the human's seed differ from the game's whatever the seed, while the same seed
    // still gives the human the same draws.
    explicit Simulator(std::uint32_t seed) : human_(seed ^ 0x5eed5eedu), game_(seed, store_) {}

    // Plays one game to its end on the shared game_. It starts with a click on the new-game button
    // because, from the second call on, the finished game before it is still there.
    void playGame(int shownLevel, LevelTally& tally) {
        game_.clickButton(movie::layout::newGameButton);
        // At most levelCount clicks are tried, so a display that never shows the wanted level ends
        // in the Failure below instead of looping.
        for (int i = 0; i < levelCount && game_.root().variable("leveltext").toInt() != shownLevel;
             ++i) {
            game_.clickButton(movie::layout::levelButton);
        }
        if (game_.root().variable("leveltext").toInt() != shownLevel) {
            throw Failure{"the Level button did not reach level " + std::to_string(shownLevel)};
        }
        if (human_() % 2 == 0) {
            game_.clickButton(movie::layout::compBeginsButton);
            awaitComputer();
        }
        bool announced = false;
        for (int presses = 0; !game_.state().gameended; ++presses) {
            if (presses > 100) {
                throw Failure{"a game did not end after 100 presses"};
            }
            pressRandomAllowedKey();
            // A press may end the game; awaitComputer would then see ind unchanged and throw.
            if (!game_.state().gameended) {
                awaitComputer();
            }
            // The banner counts as early only while the game still runs. The flag then stays set,
            // since by the end the same banner may simply show the result.
            announced = announced || (bannerShown("youlost") && !game_.state().gameended);
        }
        ++tally.games;
        if (bannerShown("youwon")) {
            ++tally.humanWins;
        } else if (bannerShown("youlost")) {
            ++tally.computerWins;
        } else {
            throw Failure{"a game ended without a result banner"};
        }
        tally.lossAnnounced += announced;
    }

    std::uint64_t computerMoves() const { return computerMoves_; }

  private:
    bool bannerShown(std::string_view name) { return game_.root().child(name) != nullptr; }

    // The keys a person would see as allowed: every key before the first press, else the
    // pink ones.
    void pressRandomAllowedKey() {
        std::vector<std::pair<int, int>> allowed;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const player::Clip* key =
                    game_.root().child("bt" + std::to_string(r) + std::to_string(c));
                if (!game_.state().gamestarted || !key->variable("digit1").toText().empty()) {
                    allowed.emplace_back(r, c);
                }
            }
        }
        // Checks the marks before drawing from them: three keys once the game has started, nine
        // before. It also keeps the modulo below from dividing by zero.
        if (allowed.size() != (game_.state().gamestarted ? 3u : 9u)) {
            throw Failure{"the marked line does not hold three keys"};
        }
        const auto [row, column] = allowed[human_() % allowed.size()];
        const int before = game_.state().ind;
        game_.clickKey(row, column);
        if (game_.state().ind == before) {
            throw Failure{"an allowed key was not accepted"};
        }
    }

    void awaitComputer() {
        // Read before waiting, as waitForHumanTurn returns true at once if the turn is already the
        // human's; a changed ind is what shows that the computer moved.
        const int before = game_.state().ind;
        if (!game_.waitForHumanTurn()) {
            throw Failure{"the computer never answered"};
        }
        // The computer's overshooting press leaves the shown indicator but lowers ind.
        if (game_.state().ind == before) {
            throw Failure{"the computer's answer changed nothing"};
        }
        ++computerMoves_;
    }

    std::mt19937 human_;
    // Must stay above game_: members are built in this order and destroyed in reverse, and game_
    // is given this store.
    player::MemoryStore store_;
    session::HeadlessGame game_;
    std::uint64_t computerMoves_ = 0;
};

// True only if the whole text is a number from low to high. out may be overwritten even when the
// range test fails: 4294967296 for --seed is stored and then refused.
bool parseCount(std::string_view text, long long low, long long high, long long& out) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && out >= low &&
           out <= high;
}

int badUsage(std::string_view what) {
    std::cerr << "mirtok-sim: " << what << "\n" << usage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long long games = 200;
    long long seed = 1;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "mirtok-sim " MIRTOK_VERSION "\n";
            return 0;
        }
        if ((a == "--games" || a == "--seed") && i + 1 < args.size()) {
            const std::string_view value = args[++i];
            const bool ok = a == "--games" ? parseCount(value, 1, 10'000'000, games)
                                           : parseCount(value, 0, 0xFFFFFFFFll, seed);
            if (!ok) {
                return badUsage("bad value for " + std::string(a) + ": " + std::string(value));
            }
            continue;
        }
        return badUsage("unknown argument " + std::string(a));
    }

    const auto start = std::chrono::steady_clock::now();
    // parseCount has held the seed to 0xFFFFFFFF, so the cast loses nothing.
    Simulator sim(static_cast<std::uint32_t>(seed));
    long long total = 0;
    try {
        // One Simulator serves every level, so its random draws run on from level to level:
        // another --games value can change the games played from level 2 up.
        for (int level = 1; level <= levelCount; ++level) {
            LevelTally tally;
            for (long long g = 0; g < games; ++g) {
                sim.playGame(level, tally);
            }
            total += tally.games;
            // std::endl flushes, so each level's line appears as soon as that level is done.
            std::cout << "level " << level << ": games " << tally.games << ", human wins "
                      << tally.humanWins << ", computer wins " << tally.computerWins
                      << ", loss announced " << tally.lossAnnounced << std::endl;
        }
    } catch (const Failure& f) {
        std::cerr << "mirtok-sim: failure: " << f.what << "\n";
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::cout << "total: games " << total << ", computer moves " << sim.computerMoves() << ", time "
              << std::fixed << std::setprecision(2) << elapsed.count() << " s" << std::endl;
    return 0;
}
