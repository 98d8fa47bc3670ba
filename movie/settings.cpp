// The two settings that outlive the program, in the player's local store "mirtok": `snd`,
// written at every toggle, and `calclevel`, written only by Exit.

#include <cmath>

#include "movie/movie.h"

namespace mirtok::movie {

namespace {
constexpr int defaultLevel = 2;
constexpr int maxLevel = levelCount - 1;
}  // namespace

void Movie::getSounden() {
    const std::optional<double> stored = player_.openStore(storeName).get("snd");
    s_.sounden = stored == 1.0 ? 1 : 0;  // anything but 0 or 1, a missing value too, is off
}

void Movie::getLevel() {
    const std::optional<double> stored = player_.openStore(storeName).get("calclevel");
    // A fractional level (a hand-edited file) would index no score: it reads as out of range.
    const bool usable =
        stored && *stored >= 0 && *stored <= maxLevel && *stored == std::floor(*stored);
    s_.level = usable ? static_cast<int>(*stored) : defaultLevel;
}

void Movie::saveSounden() {
    player::SharedObject store = player_.openStore(storeName);
    store.set("snd", s_.sounden);
    store.flush();  // a failed write is lost; the game plays on
}

void Movie::saveLevel() {
    player::SharedObject store = player_.openStore(storeName);
    store.set("calclevel", s_.level);
    store.flush();
}

void Movie::toggleSound() {
    s_.sounden ^= 1;
    saveSounden();
    snd_->timeline().gotoAndStop(s_.sounden + 1);
}

}  // namespace mirtok::movie
