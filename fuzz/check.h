#pragma once
// A broken invariant must stop the fuzzer as a crash does, so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace mirtok::fuzz {

inline void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

}  // namespace mirtok::fuzz
