#include "player/random.h"

namespace mirtok::player {

// mt19937's 32-bit outputs are fixed by the standard; the distributions of <random> are not.
double SeededRandom::next() {
    return static_cast<double>(engine_()) / 4294967296.0;
}

}  // namespace mirtok::player
