#pragma once
// Why the program cannot run: each front end's main says it in one line and exits non-zero.

#include <stdexcept>

namespace mirtok::host {

struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace mirtok::host
