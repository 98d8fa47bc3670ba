#pragma once

#include <ostream>

namespace mirtok::tools {

// Answers a fixed, seeded set of requests and prints the calls and the time, per level and
// in one summary line. The total of calls is the search's signature; the time is the
// game's own search, which counts nothing.
void runSolveBench(std::ostream& out);

}  // namespace mirtok::tools
